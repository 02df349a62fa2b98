#pragma once

#include "DesktopJourney.h"
#include "WaylandPointer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace velmora::testing {

// A Wayland desktop of its own: sway on the headless backend with software rendering, XWayland, and waybar
// along the top whose tray module is the StatusNotifierItem host. The pointer is the compositor's virtual
// pointer, the screen is what grim captures, windows are found in sway's tree.
class SwayDesktop : public DesktopHands {
public:
    static constexpr int kBarHeight = 30;

    SwayDesktop() = default;
    ~SwayDesktop() override;
    SwayDesktop(const SwayDesktop&) = delete;
    SwayDesktop& operator=(const SwayDesktop&) = delete;

    // Empty once the bar's tray serves status notifier items, else why not.
    QString start(int width, int height);
    // What a program started in this session sees: the compositor, XWayland and the session bus.
    QProcessEnvironment clientEnvironment() const;
    QRect bar() const { return QRect(0, 0, m_width, kBarHeight); }

    QString click(QPoint at, int button = 1, int count = 1) override
    {
        return m_pointer.click(at, button, count);
    }
    QString moveTo(QPoint at) override { return m_pointer.moveTo(at); }
    QImage screen() override;
    std::optional<QRect> popoverFrame() override;

private:
    QTemporaryDir m_scratch;
    QString m_runtime;
    QString m_waylandSocket;
    QString m_swaySocket;
    QString m_xDisplay;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<QProcess> m_sway;
    std::unique_ptr<QProcess> m_bar;
    WaylandPointer m_pointer;
};

} // namespace velmora::testing
