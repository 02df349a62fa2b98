/*
 * Checks popoverPosition, which turns a PlacementRequest into the popover's top-left point, or
 * into no point at all. Each data row places the popover in one of two ways: centred below an icon
 * rectangle, or from a clicked point. It is then kept on the screen that holds it, flush with a
 * panel or a few points clear of a bare edge, with gaps counted in device pixels at that screen's
 * scale. The rows' numbers assume a popover 380 wide and 520 high. The helpers build screens and
 * requests, so each row states only its icon or point and its screens.
 */
#include "src/popover/PopoverPlacement.h"

#include <QTest>

using namespace velmora;

// Both types serve as QTest data columns, which need them registered as metatypes.
Q_DECLARE_METATYPE(velmora::PlacementRequest)
Q_DECLARE_METATYPE(std::optional<QPoint>)

namespace {

// A 1920 × 1080 screen with a 24-point panel along one edge.
PlacementScreen screenWithPanel(Qt::Edge edge, QPoint origin = {0, 0}, double scale = 1.0)
{
    // Geometry and panel both scale, so at scale 2.0 the screen is 3840 × 2160 at the given origin
    // and the panel is 48.
    const QRect geometry(origin, QSize(1920, 1080) * scale);
    const int panel = static_cast<int>(24 * scale);
    QRect available = geometry;
    switch (edge) {
    case Qt::TopEdge:
        available.setTop(geometry.top() + panel);
        break;
    case Qt::BottomEdge:
        // QRect::bottom() is one less than top plus height, so a plain 1080-high screen ends its
        // available area at 1055, 1056 high; the rows use 1056 as the panel's top.
        available.setBottom(geometry.bottom() - panel);
        break;
    case Qt::LeftEdge:
        available.setLeft(geometry.left() + panel);
        break;
    case Qt::RightEdge:
        available.setRight(geometry.right() - panel);
        break;
    }
    return {geometry, available, scale};
}

// Leaves the click point and cursor at the request's defaults, so rows built here take the icon
// path.
PlacementRequest underIcon(QRect icon, std::vector<PlacementScreen> screens)
{
    PlacementRequest request;
    request.iconRectangle = icon;
    request.screens = std::move(screens);
    return request;
}

// Leaves the icon rectangle at its default; only the 0,0 row passes a cursor.
PlacementRequest fromPoint(std::optional<QPoint> click, std::vector<PlacementScreen> screens,
                           std::optional<QPoint> cursor = std::nullopt)
{
    PlacementRequest request;
    request.clickPoint = click;
    request.cursorPosition = cursor;
    request.screens = std::move(screens);
    return request;
}

} // namespace

class TestPopoverPlacement : public QObject {
    Q_OBJECT
private slots:
    void placesThePopover_data()
    {
        QTest::addColumn<PlacementRequest>("request");
        QTest::addColumn<std::optional<QPoint>>("expected");

        const auto top = screenWithPanel(Qt::TopEdge);
        const auto bottom = screenWithPanel(Qt::BottomEdge);

        // Icon centre 1000 + 22 = 1022, less half of 380 gives 832; the top is the icon's bottom,
        // 24.
        QTest::newRow("centred under the icon")
            << underIcon({1000, 0, 44, 24}, {top}) << std::optional(QPoint(832, 24));
        // Centre 2000 + 44 = 2044, less 380 (190 points at scale 2) gives 1664; the top is 48.
        QTest::newRow("scale 2 counts the half width in device pixels")
            << underIcon({2000, 0, 88, 48}, {screenWithPanel(Qt::TopEdge, {0, 0}, 2.0)})
            << std::optional(QPoint(1664, 48));
        // With no screens the centred result comes back unclamped, unlike a clicked point with no
        // screens in the last row, which gives nothing.
        QTest::newRow("no screens known: the formula alone")
            << underIcon({1000, 0, 44, 24}, {}) << std::optional(QPoint(832, 24));
        // A few points from a bare screen edge, so that the popover's border shows; flush with the panel.
        QTest::newRow("icon near the left edge stays on screen")
            << underIcon({10, 0, 24, 24}, {top}) << std::optional(QPoint(4, 24));
        // Centre 1910 − 190 = 1720 would end at 2100, past 1920, so the popover is pulled back to
        // 1920 − 380 − 4 = 1536.
        QTest::newRow("icon near the right edge stays on screen")
            << underIcon({1900, 0, 20, 24}, {top}) << std::optional(QPoint(1920 - 380 - 4, 24));
        // At scale 2 the popover is 760 wide and the gap 8: 3820 − 380 = 3440 would overrun 3840,
        // so it ends 8 before it.
        QTest::newRow("the gap counts in device pixels")
            << underIcon({3800, 0, 40, 48}, {screenWithPanel(Qt::TopEdge, {0, 0}, 2.0)})
            << std::optional(QPoint(3840 - 760 - 8, 48));
        // A width of 380 leaves no room for a gap on either side; the popover lands at the
        // screen's left edge, 0.
        QTest::newRow("no room for the gap on a screen as wide as the popover") << [] {
            PlacementScreen narrow{QRect(0, 0, 380, 800), QRect(0, 24, 380, 776), 1.0};
            return underIcon({360, 0, 20, 24}, {narrow});
        }() << std::optional(QPoint(0, 24));
        // Centre 1012 − 190 = 822; the popover's bottom meets the icon's top, at 1056 − 520 = 536.
        QTest::newRow("icon in a bottom tray: above the panel")
            << underIcon({1000, 1056, 24, 24}, {bottom}) << std::optional(QPoint(822, 1056 - 520));
        // Centre 3842 − 190 = 3652 would cross 3840, the second screen's right edge, so that
        // screen sets the clamp: 3456.
        QTest::newRow("icon on the second screen keeps to that screen")
            << underIcon({3830, 0, 24, 24}, {top, screenWithPanel(Qt::TopEdge, {1920, 0})})
            << std::optional(QPoint(3840 - 380 - 4, 24));

        // From a point the popover is centred on its x, 1000 − 190 = 810, and placed just clear of
        // the panel holding the point.
        QTest::newRow("point on a top panel")
            << fromPoint(QPoint(1000, 12), {top}) << std::optional(QPoint(810, 24));
        QTest::newRow("point on a bottom panel")
            << fromPoint(QPoint(1000, 1070), {bottom}) << std::optional(QPoint(810, 1056 - 520));
        // On a side panel it sits flush right of the panel at x 24 and is centred vertically: 500
        // − 260 = 240.
        QTest::newRow("point on a left panel")
            << fromPoint(QPoint(10, 500), {screenWithPanel(Qt::LeftEdge)}) << std::optional(QPoint(24, 240));
        // Flush left of the panel: 1920 − 24 − 380 = 1516. Centred, 1000 − 260 = 740 would end at
        // 1260, so it moves up to 4 above the bottom, 556.
        QTest::newRow("point on a right panel near the bottom corner")
            << fromPoint(QPoint(1910, 1000), {screenWithPanel(Qt::RightEdge)})
            << std::optional(QPoint(1920 - 24 - 380, 1080 - 520 - 4));
        // 30 − 190 = −160 is clamped to the 4-point gap.
        QTest::newRow("point near the left end of a top panel")
            << fromPoint(QPoint(30, 12), {top}) << std::optional(QPoint(4, 24));
        // 2000 − 190 = 1810 lies on the first screen, so it is clamped to the second screen's left
        // edge plus the gap, 1924.
        QTest::newRow("point on the second screen's bottom panel")
            << fromPoint(QPoint(2000, 1070), {top, screenWithPanel(Qt::BottomEdge, {1920, 0})})
            << std::optional(QPoint(1920 + 4, 1056 - 520));
        // The point lies below both screens, 6 past the first screen's right edge and 5 short of
        // the second's left edge; the second is chosen and the clamp gives 1930 + 4.
        QTest::newRow("point between screens goes to the nearest")
            << fromPoint(QPoint(1925, 1090),
                         {screenWithPanel(Qt::BottomEdge), screenWithPanel(Qt::BottomEdge, {1930, 0})})
            << std::optional(QPoint(1930 + 4, 1056 - 520));
        // A null QRect counts as no icon, so the click point decides.
        QTest::newRow("missing rectangle: the point places it") << [&] {
            auto request = fromPoint(QPoint(1000, 12), {top});
            request.iconRectangle = QRect();
            return request;
        }() << std::optional(QPoint(810, 24));
        // A 0,0 click falls back to the cursor: 1500 − 190 = 1310, above the bottom panel.
        QTest::newRow("point 0,0 means the cursor") << fromPoint(QPoint(0, 0), {bottom}, QPoint(1500, 1075))
                                                    << std::optional(QPoint(1310, 1056 - 520));
        // An empty optional is the expected result in each row that lacks a usable point or
        // screen.
        QTest::newRow("point 0,0 and no cursor: stays where it is")
            << fromPoint(QPoint(0, 0), {top}) << std::optional<QPoint>();
        QTest::newRow("nothing known: stays where it is")
            << fromPoint(std::nullopt, {top}) << std::optional<QPoint>();
        QTest::newRow("a point but no screens: stays where it is")
            << fromPoint(QPoint(1000, 12), {}) << std::optional<QPoint>();
    }

    void placesThePopover()
    {
        QFETCH(PlacementRequest, request);
        QFETCH(std::optional<QPoint>, expected);
        QCOMPARE(popoverPosition(request), expected);
    }

    // No screens, so no clamp: these checks test only the rounding of the half-width.
    void truncatesTowardsZero()
    {
        // 1001 + 21.5 − 190 = 832.5 → 832; an odd-width icon at a fractional scale.
        QCOMPARE(popoverPosition(underIcon({1001, 0, 43, 24}, {})), std::optional(QPoint(832, 24)));
        // 100 + 21.5 − 190 = −68.5 truncates to −68, where flooring would give −69; the top is the
        // icon's bottom, 25.
        QCOMPARE(popoverPosition(underIcon({100, 0, 43, 25}, {})), std::optional(QPoint(-68, 25)));
    }
};

QTEST_APPLESS_MAIN(TestPopoverPlacement)
#include "test_popover_placement.moc"
