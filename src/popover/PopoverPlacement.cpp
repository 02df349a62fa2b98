#include "PopoverPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

namespace {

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
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    return nearest;
}

int truncated(double value)
{
    return static_cast<int>(std::trunc(value));
}

// Points kept free between the popover and a bare screen edge, so that its border does not vanish there.
constexpr double kScreenEdgeGap = 4;

// The area the popover may cover: the available area less the gap along every side where it meets the
// screen's own edge. Sides along a panel stay, so that the popover still meets the panel; a side is not drawn
// in when the popover would no longer fit across.
QRect placementArea(const PlacementScreen& screen, const QSize& size)
{
    const QRect& g = screen.geometry;
    const QRect& a = screen.available;
    const int gap = truncated(kScreenEdgeGap * screen.scale);
    const int left = a.left() == g.left() ? gap : 0;
    const int right = a.right() == g.right() ? gap : 0;
    const int top = a.top() == g.top() ? gap : 0;
    const int bottom = a.bottom() == g.bottom() ? gap : 0;
    QRect area = a;
    if (a.width() - left - right >= size.width())
        area.adjust(left, 0, -right, 0);
    if (a.height() - top - bottom >= size.height())
        area.adjust(0, top, 0, -bottom);
    return area;
}

QPoint keptInside(const QRect& area, const QPoint& position, const QSize& size)
{
    // A popover larger than the area keeps its top-left corner inside.
    const int x = std::max(area.left(), std::min(position.x(), area.left() + area.width() - size.width()));
    const int y = std::max(area.top(), std::min(position.y(), area.top() + area.height() - size.height()));
    return {x, y};
}

QPoint againstNearestEdge(const PlacementScreen& screen, const QPoint& point, const QSize& size)
{
    const QRect& g = screen.geometry;
    const QRect& a = screen.available;
    const int toLeft = point.x() - g.left();
    const int toRight = g.left() + g.width() - point.x();
    const int toTop = point.y() - g.top();
    const int toBottom = g.top() + g.height() - point.y();
    const int nearest = std::min({toTop, toBottom, toLeft, toRight});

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
        const QPoint position{
            truncated(icon.left() + icon.width() * 0.5 - request.popoverSize.width() * 0.5 * scale),
            truncated(double(icon.top()) + icon.height())};
        if (!screen)
            return position;
        const QSize size(truncated(request.popoverSize.width() * scale),
                         truncated(request.popoverSize.height() * scale));
        return keptInside(placementArea(*screen, size), position, size);
    }

    std::optional<QPoint> point = request.clickPoint;
    if (!point || point->isNull())
        point = request.cursorPosition;
    if (!point)
        return std::nullopt;
    const auto screen = screenAt(request.screens, *point);
    if (!screen)
        return std::nullopt;
    const QSize size(truncated(request.popoverSize.width() * screen->scale),
                     truncated(request.popoverSize.height() * screen->scale));
    return keptInside(placementArea(*screen, size), againstNearestEdge(*screen, *point, size), size);
}

} // namespace velmora
