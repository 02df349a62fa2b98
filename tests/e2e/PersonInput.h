#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

namespace velmora::testing {

// The pointer and the keyboard of the X display, moved through the X server's test extension (xdotool), so
// that the program receives the same events as from a person's hands. Each call returns empty when done,
// else why not.
class PersonInput {
public:
    QString click(QPoint at) const;
    QString moveTo(QPoint at) const;
    QString type(const QString& text) const;
    // Key names as X knows them: "Return", "Escape", "ctrl+Return", "ctrl+a".
    QString key(const QString& keys) const;

private:
    QString run(const QStringList& arguments) const;
};

} // namespace velmora::testing
