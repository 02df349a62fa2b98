/*
 * Computes the top-left corner at which the popover opens. With a non-empty tray icon rectangle,
 * the popover is centred horizontally under the icon. It is scaled by the screen nearest the
 * icon's centre and kept inside that screen's available area. Otherwise it takes the click point,
 * or the cursor when the click point is absent or null, and sets the popover against the screen
 * edge nearest that point. On that path, no point or no screen gives no position.
 */
#include "PopoverPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

// Zero for a point inside the rectangle, else the squared gap to it. Rect (0,0,100,100) has
// right() 99, so point (103,0) gives dx 4 and distance 16. The square is taken in qint64.
qint64 squaredDistance(const QRect& rect, const QPoint& point)
{
    const qint64 dx =
        point.x() < rect.left() ? rect.left() - point.x() : std::max(0, point.x() - rect.right());
    const qint64 dy =
        point.y() < rect.top() ? rect.top() - point.y() : std::max(0, point.y() - rect.bottom());
    return dx * dx + dy * dy;
}

// The screen that holds the point, or the nearest one.
std::optional<PlacementScreen> screenAt(const std::vector<PlacementScreen>& screens, const QPoint& point)
{
    std::optional<PlacementScreen> nearest;
    qint64 best = std::numeric_limits<qint64>::max();
    for (const auto& screen : screens) {
        const qint64 distance = squaredDistance(screen.geometry, point);
        // Strict < keeps the first of equally near screens, so where screens overlap the earlier
        // one in the list wins; an empty list leaves nearest empty.
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

// Rounds toward zero, so -12.5 becomes -12, not -13.
int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Clamps each axis separately. For area left 0, width 1920 and popover width 300, x may range
// 0..1620, so a requested x of 1700 becomes 1620.
QPoint keptInside(const QRect& area, const QPoint& position, const QSize& size)
{
    // A popover larger than the area keeps its top-left corner inside.
    const int x = std::max(area.left(), std::min(position.x(), area.left() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(position.y(), area.top() + area.height() - size.height()));
    return {x, y};
}

// The nearest edge is measured on the full screen geometry, but the popover is set against the
// available area and centred on the point along that edge; ties go top, bottom, left, then right.
QPoint againstNearestEdge(const PlacementScreen& screen, const QPoint& point, const QSize& size)
{
    const QRect& g = screen.geometry;
    const QRect& a = screen.available;
    const int toLeft = point.x() - g.left();
    const int toRight = g.left() + g.width() - point.x();
    const int toTop = point.y() - g.top();
    const int toBottom = g.top() + g.height() - point.y();
    const int nearest = std::min({toTop, toBottom, toLeft, toRight});

    // Point (500,1070) on a 1920×1080 screen with size 300×400: toBottom is 10, the nearest, so x
    // is 350 and y is the available bottom minus 400.
    const int centredX = truncated(point.x() - size.width() * 0.5);
    const int centredY = truncated(point.y() - size.height() * 0.5);
    if (nearest == toTop)
        return {centredX, a.top()};
    if (nearest == toBottom)
        return {centredX, a.top() + a.height() - size.height()};
    if (nearest == toLeft)
        return {a.left(), centredY};
    return {a.left() + a.width() - size.width(), centredY};
}

} // namespace

std::optional<QPoint> popoverPosition(const PlacementRequest& request)
{
    if (request.iconRectangle && !request.iconRectangle->isEmpty()) {
        const QRect& icon = *request.iconRectangle;
        const auto screen = screenAt(request.screens, icon.center());
        const double scale = screen ? screen->scale : 1.0;
        // x centres the scaled width under the icon's centre; y is top plus height, just below the
        // icon. Icon left 1800, width 24, popover width 300 at scale 1: x = 1800 + 12 - 150 =
        // 1662.
        const QPoint position{
            truncated(icon.left() + icon.width() * 0.5 - request.popoverSize.width() * 0.5 * scale),
            truncated(double(icon.top()) + icon.height())};
        // With no screen there is no area to clamp to, and the popover size stays unscaled.
        if (!screen)
            return position;
        const QSize size(truncated(request.popoverSize.width() * scale),
                         truncated(request.popoverSize.height() * scale));
        return keptInside(screen->available, position, size);
    }

    std::optional<QPoint> point = request.clickPoint;
    // A null point (0,0) counts as no click, so the cursor position is used instead.
    if (!point || point->isNull())
        point = request.cursorPosition;
    if (!point)
        return std::nullopt;
    const auto screen = screenAt(request.screens, *point);
    if (!screen)
        return std::nullopt;
    const QSize size(truncated(request.popoverSize.width() * screen->scale),
                     truncated(request.popoverSize.height() * screen->scale));
    return keptInside(screen->available, againstNearestEdge(*screen, *point, size), size);
}

} // namespace velmora
