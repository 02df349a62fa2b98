/*
 * Checks that CSS colour text reads into the expected QColor and that a project's colour falls
 * back when its own text cannot be read.
 */
#include "ui/core/CssColor.h"
#include "ui/core/ProjectColor.h"
#include "ui/core/Records.h"

#include <QTest>

using namespace velmora;

class TestCssColor : public QObject {
    Q_OBJECT
private slots:
    void readsTheFormsABackendMayHold_data()
    {
        QTest::addColumn<QString>("css");
        QTest::addColumn<QColor>("expected"); // invalid: cannot be read
        const QColor none;
        QTest::newRow("#rgb") << "#f80" << QColor(0xff, 0x88, 0x00);
        QTest::newRow("#rgba") << "#f808" << QColor(0xff, 0x88, 0x00, 0x88);
        QTest::newRow("#rrggbb") << "#10B981" << QColor(0x10, 0xb9, 0x81);
        QTest::newRow("#rrggbbaa has alpha last") << "#ef444480" << QColor(0xef, 0x44, 0x44, 0x80);
        QTest::newRow("rgb() with commas") << "rgb(16, 185, 129)" << QColor(16, 185, 129);
        // Fractional alpha is scaled to 255 and rounded: 50% and 0.5 give 127.5, kept as 128; 0.25
        // gives 63.75, kept as 64.
        QTest::newRow("rgb() with spaces and slash alpha")
            << "rgb(16 185 129 / 50%)" << QColor(16, 185, 129, 128);
        QTest::newRow("rgba()") << "rgba(239,68,68,0.5)" << QColor(239, 68, 68, 128);
        QTest::newRow("rgb() in percent") << "rgb(100%, 0%, 50%)" << QColor(255, 0, 128);
        // Channels outside 0..255 are clamped rather than rejected.
        QTest::newRow("rgb() out of range is clamped") << "rgb(300, -5, 0)" << QColor(255, 0, 0);
        QTest::newRow("hsl()") << "hsl(120, 100%, 25%)" << QColor(0, 128, 0);
        // Half a turn is 180 degrees, so full saturation and half lightness give cyan; a hue of
        // -120 degrees wraps to 240, blue.
        QTest::newRow("hsl() in turns") << "hsl(0.5turn 100% 50%)" << QColor(0, 255, 255);
        QTest::newRow("hsla() with negative hue")
            << "hsla(-120deg, 100%, 50%, 0.25)" << QColor(0, 0, 255, 64);
        QTest::newRow("named") << "rebeccapurple" << QColor(0x66, 0x33, 0x99);
        QTest::newRow("named, any case, spaces") << "  SteelBlue " << QColor(70, 130, 180);
        QTest::newRow("transparent") << "transparent" << QColor(0, 0, 0, 0);
        QTest::newRow("empty") << "" << none;
        QTest::newRow("not a colour") << "blueish" << none;
        QTest::newRow("hex of wrong length") << "#12345" << none;
        QTest::newRow("hex with other letters") << "#ggg" << none;
        // Eight hex digits read as rrggbbaa, so the leading 80 is red and the trailing 44 is the
        // alpha.
        QTest::newRow("Qt's own #aarrggbb is not read another way")
            << "#80ef4444" << QColor(0x80, 0xef, 0x44, 0x44);
        QTest::newRow("unknown function") << "lab(50% 40 59)" << none;
        QTest::newRow("rgb() with two values") << "rgb(1, 2)" << none;
        QTest::newRow("rgb() with words") << "rgb(red, 0, 0)" << none;
        QTest::newRow("hsl() with a hue unit on saturation") << "hsl(10, 5deg, 5%)" << none;
    }
    void readsTheFormsABackendMayHold()
    {
        QFETCH(QString, css);
        QFETCH(QColor, expected);
        const std::optional<QColor> color = parseCssColor(css);
        // A value must come back exactly when one is expected; toRgb converts HSL results before
        // their names are compared.
        QCOMPARE(color.has_value(), expected.isValid());
        if (color)
            QCOMPARE(color->toRgb().name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }

    // Rows walk the fallback order: the project's own colour, then its client's, then one fixed
    // grey.
    void unreadableProjectColourFallsBack_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("own colour") << "rgb(16, 185, 129)"
                                    << "#ff0000" << QColor(16, 185, 129);
        QTest::newRow("none: the client's") << ""
                                            << "#ff0000" << QColor(255, 0, 0);
        QTest::newRow("unreadable: the client's") << "nope"
                                                  << "#ff0000" << QColor(255, 0, 0);
        QTest::newRow("both unreadable: grey") << "nope"
                                               << "also nope" << QColor(0x9c, 0xa3, 0xaf);
    }
    void unreadableProjectColourFallsBack()
    {
        QFETCH(QString, own);
        QFETCH(QString, client);
        QFETCH(QColor, expected);
        Project project;
        // An empty string stands for a project with no colour of its own.
        project.color = own.isEmpty() ? std::nullopt : std::optional<QString>(own);
        project.client.color = client;
        QCOMPARE(projectColor(project).name(QColor::HexArgb), expected.name(QColor::HexArgb));
    }
};

QTEST_GUILESS_MAIN(TestCssColor)
#include "test_css_color.moc"
