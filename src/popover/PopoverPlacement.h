#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

namespace velmora {

// One screen in the units in which window positions are set.
struct PlacementScreen {
    QRect geometry;
    // The part of the screen that panels leave free.
    QRect available;
    // Units per point on this screen.
    double scale = 1.0;
};

// What is known about the tray icon when the popover is to be placed.
struct PlacementRequest {
    // The icon's rectangle on screen, where the tray reports one.
    std::optional<QRect> iconRectangle;
    // Where the panel says the icon was clicked; (0, 0) means it did not say.
    std::optional<QPoint> clickPoint;
    // Stands in for a click point of (0, 0).
    std::optional<QPoint> cursorPosition;
    std::vector<PlacementScreen> screens;
    // The popover's size in points.
    QSize popoverSize{380, 520};
};

// Top-left corner of the popover, or nothing when neither a rectangle nor a point is known (the popover
// then stays where it was). Under a known rectangle the popover is centred below the icon; from a point it
// is put against the screen edge nearest to the point (where the panel is) and centred on the point. Either
// way it is kept inside the available area of the screen that holds the icon.
std::optional<QPoint> popoverPosition(const PlacementRequest& request);

} // namespace velmora
