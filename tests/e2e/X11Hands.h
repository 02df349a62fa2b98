#pragma once

#include "DesktopJourney.h"

namespace velmora::testing {

// The popover's window on the X display (this process's, else `display`) while it is mapped, by its title.
std::optional<QRect> x11PopoverFrame(const QString& display = {});

// The X display's pointer through the X server's test extension (xdotool), the screen as Qt grabs it.
class X11Hands : public DesktopHands {
public:
    QString click(QPoint at, int button = 1, int count = 1) override;
    QString moveTo(QPoint at) override;
    QImage screen() override;
    std::optional<QRect> popoverFrame() override { return x11PopoverFrame(); }
};

} // namespace velmora::testing
