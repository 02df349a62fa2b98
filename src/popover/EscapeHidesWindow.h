#pragma once

#include <QObject>

class QQuickWindow;

namespace velmora {

// Hides a window when Escape reaches its root item, that is when no view inside (a dialog, the picker, the
// account menu, a field being edited) has taken the key for itself.
class EscapeHidesWindow final : public QObject {
    Q_OBJECT
public:
    explicit EscapeHidesWindow(QQuickWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow& m_window;
};

} // namespace velmora
