#include "EscapeHidesWindow.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace velmora {

EscapeHidesWindow::EscapeHidesWindow(QQuickWindow& window) : m_window(window)
{
    // Key events climb from the focused item through its parents and stop at the first that accepts, so
    // the root item sees only what nothing inside wanted.
    m_window.contentItem()->installEventFilter(this);
}

bool EscapeHidesWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window.contentItem() || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
        return false;
    m_window.hide();
    return true;
}

} // namespace velmora
