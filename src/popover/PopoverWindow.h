#pragma once

#include "EscapeHidesWindow.h"
#include "src/tray/TrayIcon.h"
#include "ui/foundation/Clock.h"

#include <QQuickView>
#include <QUrl>
#include <QVariantMap>

#include <optional>

namespace velmora {

// The popover: the program's only window, a frameless always-on-top panel of 380 × 520 points under the
// tray icon. Created hidden, hidden again whenever it loses focus, never destroyed before the process ends.
class PopoverWindow : public QObject {
    Q_OBJECT
public:
    static constexpr QSize size{380, 520};

    explicit PopoverWindow(const Clock& clock, QObject* parent = nullptr);

    QQuickView& window() { return m_view; }
    bool isVisible() const { return m_view.isVisible(); }

    // From now on the popover hides whenever it loses focus.
    void attachFocusLossHandler();

    // Loads the root QML document into the popover. A load error is painted as a start-up failure.
    bool mountRoot(const QUrl& source, const QVariantMap& initialProperties = {});
    // Destroys the root view, so that nothing in it outlives the objects it was bound to.
    void unmountRoot();
    bool isMounted() const { return m_mounted; }

    // Paints "Velmora failed to start." and the message into the popover and writes it to standard error.
    // Only the first failure before the root is mounted is painted; later ones are only written.
    void paintStartupFailure(const QString& message);
    bool hasPaintedFailure() const { return m_failurePainted; }

    // A left click on the icon: hides a visible popover, else shows it under the icon.
    void toggle(const TrayIcon& tray, QPoint clickPoint);
    // From a later start's --toggle (a shortcut, a launcher): no panel's double click, so each one toggles.
    void toggleOnRequest(const TrayIcon& tray);
    // Shows the popover as a click on the icon at the pointer would.
    void showAtPointer(const TrayIcon& tray);
    // Places the popover under the icon, shows it and gives it focus.
    void showPopover(const TrayIcon& tray);
    // Shows and focuses the popover where it is; may be called from any thread.
    void showAndFocusWithoutMoving();

    // For desktops without any tray: from now on the popover is a small ordinary window in the taskbar, shown
    // at once (minimised when `minimised`). Losing focus no longer hides it, closing it only hides it, and
    // Ctrl+Q quits the program. Showing it restores it where the window manager keeps it.
    void becomeTaskbarWindow(bool minimised);
    bool isTaskbarWindow() const { return m_taskbarWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeUnder(const TrayIcon& tray);
    void showAndFocus();
    void onActiveChanged();

    const Clock& m_clock;
    QQuickView m_view;
    EscapeHidesWindow m_escapeHides{m_view};
    bool m_mounted = false;
    bool m_failurePainted = false;
    bool m_taskbarWindow = false;
    // Where the icon was last clicked, in window coordinates: the panel's point, else the cursor's.
    std::optional<QPoint> m_lastClickPoint;
    // When focus loss last hid the popover.
    std::optional<qint64> m_hiddenByFocusLossAtMs;
    // Where the pointer was then.
    QPoint m_focusLossPointer;
    // When a click on the icon last opened the popover: the start of a possible double click.
    std::optional<qint64> m_shownByClickAtMs;
};

} // namespace velmora
