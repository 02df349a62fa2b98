/*
 * Tests the style module at three levels: separateArcFlags rewriting SVG path text,
 * renderShadowNinePatch drawing a shadow image from a recipe string or giving a null image for one
 * it cannot read, and QML scenes loaded into a QuickScene whose grabbed pixels are checked for
 * expected colours. The scene tests also check that TimerHalo is shown normally and is not found
 * once Tokens.reducedMotion is set.
 */
#include "QuickScene.h"

#include "ui/style/ShadowImageProvider.h"
#include "ui/style/SvgPathText.h"

#include <QQuickItem>
#include <QTest>

using velmora::testing::QuickScene;

namespace {

// Alpha only; image.pixel returns the colour as ARGB.
int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// Scans the area inclusively, since QRect's bottom and right are its last row and column:
// QRect(16, 16, 24, 24) covers x and y from 16 to 39. Alpha is ignored; returns true at the first
// pixel within tolerance on all three channels.
bool hasColour(const QImage& image, QRect area, QColor colour, int tolerance = 24)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                return true;
        }
    return false;
}

} // namespace

class TestStyle : public QObject {
    Q_OBJECT
private slots:
    void arcFlagsAreSpelledOut_data();
    void arcFlagsAreSpelledOut();
    void shadowFallsBelowAndFadesOut();
    void unreadableShadowRecipeGivesNoImage();
    void drawsIconsSpinnerHaloAndShadow();
    void haloIsAbsentUnderReducedMotion();
};

// SVG arc flags are single digits and may be packed against their neighbours; the expected text
// splits them and puts a space after the arc letter, so "a3 3 0 013 3" becomes "a 3 3 0 0 1 3 3".
void TestStyle::arcFlagsAreSpelledOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no arcs") << "M15 19l-7-7 7-7"
                             << "M15 19l-7-7 7-7";
    QTest::newRow("packed flags and coordinates") << "M6 4h4a3 3 0 013 3v1"
                                                  << "M6 4h4a 3 3 0 0 1 3 3v1";
    QTest::newRow("flags then a decimal") << "A8.001 8.001 0 004.582 9m0 0"
                                          << "A 8.001 8.001 0 0 0 4.582 9m0 0";
    // A second decimal point starts a new number: "1.5.86" is 1.5 then .86, and "000-1.72" splits
    // into three single digits and -1.72.
    QTest::newRow("two arcs after one letter") << "a1 1 0 001.5.86a1 1 0 000-1.72"
                                               << "a 1 1 0 0 0 1.5 .86a 1 1 0 0 0 0 -1.72";
    QTest::newRow("already spelled out") << "a2 2 0 0 1 -2 2z"
                                         << "a 2 2 0 0 1 -2 2z";
    // Arc arguments repeat in sevens after one letter, so the eighth number starts a second arc
    // whose packed flags "00" are split too.
    QTest::newRow("several arcs in one run") << "a1 1 0 01 1 1 1 1 0 00-1-1"
                                             << "a 1 1 0 0 1 1 1 1 1 0 0 0 -1 -1";
}

void TestStyle::arcFlagsAreSpelledOut()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(velmora::separateArcFlags(path), expected);
}

void TestStyle::shadowFallsBelowAndFadesOut()
{
    const QImage image =
        velmora::renderShadowNinePatch(QStringLiteral("12/40/98/0,20,25,-5,0.1;0,8,10,-6,0.1"));
    QCOMPARE(image.size(), QSize(197, 197));
    // Middle row and column of the 197-pixel square: 197 / 2 rounded down.
    const int centre = 98;
    // Nothing at the outer edge, most right under the panel's bottom edge, less above its top edge.
    QCOMPARE(alphaAt(image, centre, 0), 0);
    QCOMPARE(alphaAt(image, 0, centre), 0);
    // Samples y = 197 - 40 + 4 = 161 near the bottom and y = 40 - 4 = 36 near the top.
    const int below = alphaAt(image, centre, 197 - 40 + 4);
    const int above = alphaAt(image, centre, 40 - 4);
    QVERIFY2(below > above, qPrintable(QStringLiteral("below %1, above %2").arg(below).arg(above)));
    // 255 × 0.2 caps the alpha at 51.
    QVERIFY(below > 0 && below <= 255 * 0.2);
    // Left and right mirror each other.
    QCOMPARE(alphaAt(image, 30, centre), alphaAt(image, 196 - 30, centre));
}

void TestStyle::unreadableShadowRecipeGivesNoImage()
{
    // Each recipe is refused: too few slash-separated fields, a shadow with two numbers where the
    // readable recipe uses five, and a non-numeric first field.
    QVERIFY(velmora::renderShadowNinePatch(QStringLiteral("12/40")).isNull());
    QVERIFY(velmora::renderShadowNinePatch(QStringLiteral("12/40/30/0,1")).isNull());
    QVERIFY(velmora::renderShadowNinePatch(QStringLiteral("x/40/98/0,1,2,3,0.1")).isNull());
}

void TestStyle::drawsIconsSpinnerHaloAndShadow()
{
    // Each item in the row is 24 wide with 12 spacing, so item n starts at x = 16 + 36n: the
    // GoogleMark, ninth, at 304 and the Spinner at 340.
    QuickScene scene({380, 200});
    QVERIFY(scene.load(R"(
        import QtQuick
        import Velmora.Style
        Rectangle {
            color: Tokens.page
            Row {
                x: 16; y: 16; spacing: 12
                Icon { objectName: "plus"; path: IconPaths.plus; size: 24; color: Tokens.blue600 }
                Icon { path: IconPaths.note; size: 24; color: Tokens.blue600; filled: true }
                Icon { path: IconPaths.bin; size: 24; color: Tokens.grey400 }
                Icon { path: IconPaths.refresh; size: 24; color: Tokens.grey700 }
                Icon { path: IconPaths.signOut; size: 24; color: Tokens.red600 }
                Icon { path: IconPaths.play; size: 24; color: Tokens.orange600; filled: true; stroked: false }
                Icon { path: IconPaths.chevronLeft; size: 24; color: Tokens.grey600 }
                Icon { path: IconPaths.cross; size: 24; color: Tokens.grey500 }
                GoogleMark { objectName: "google"; size: 24 }
                Spinner { objectName: "spinner" }
            }
            Item {
                x: 16; y: 70; width: 20; height: 20
                TimerHalo { objectName: "halo"; anchors.fill: parent }
                Rectangle { anchors.fill: parent; radius: 10; color: Tokens.orange500 }
            }
            ShadowFrame { anchors.fill: panel; shadow: Tokens.menuShadow }
            Rectangle {
                id: panel; objectName: "panel"
                x: 120; y: 60; width: 192; height: 90; radius: Tokens.radiusMd
                color: Tokens.raised; border.color: Tokens.border
            }
        }
    )"));
    // Also writes style.png to the screens folder for inspection.
    const QImage image = scene.save(QStringLiteral("style"));
    QVERIFY(hasColour(image, QRect(16, 16, 24, 24), QColor(0x25, 0x63, 0xeb)));          // plus in blue 600
    QVERIFY(hasColour(image, QRect(16 + 8 * 36, 16, 24, 24), QColor(0x42, 0x85, 0xf4))); // the G's blue
    QVERIFY(hasColour(image, QRect(16 + 8 * 36, 16, 24, 24), QColor(0xea, 0x43, 0x35))); // and its red
    QVERIFY(hasColour(image, QRect(16 + 9 * 36, 16, 24, 24), QColor(0x3b, 0x82, 0xf6))); // spinner ring
    // The menu shadow darkens the page under the panel's bottom edge, and not far away from it.
    const QColor under = image.pixelColor(216, 60 + 90 + 6);
    QVERIFY2(under.lightness() < 250, qPrintable(under.name()));
    // 45 pixels below the panel the page must be pure white.
    QCOMPARE(image.pixelColor(216, 195), QColor(Qt::white));
    // find returns only shown items, so finding the halo shows it is drawn under normal motion.
    QVERIFY(scene.find(QStringLiteral("halo"))->isVisible());
}

void TestStyle::haloIsAbsentUnderReducedMotion()
{
    QuickScene scene({100, 100});
    QVERIFY(scene.load(R"(
        import QtQuick
        import Velmora.Style
        Item {
            Component.onCompleted: Tokens.reducedMotion = true
            TimerHalo { objectName: "halo"; width: 20; height: 20 }
        }
    )"));
    // find skips hidden items, so this passes whether the halo is hidden or never created; the
    // settle inside load lets the onCompleted change apply first.
    QVERIFY(!scene.find(QStringLiteral("halo")));
}

QTEST_MAIN(TestStyle)
#include "test_style.moc"
