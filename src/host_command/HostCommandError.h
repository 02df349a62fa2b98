#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// A rejected host command. `text` is the rejection text that reaches the UI.
class HostCommandError : public std::runtime_error {
public:
    explicit HostCommandError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace velmora
