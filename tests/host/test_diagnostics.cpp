/*
 * Checks that writeDiagnostic, and the Qt message handler installed by
 * routeQtMessagesToDiagnostics, prefix every line written to standard error with "velmora: ". Each
 * case captures standard error around the write and compares the bytes exactly, so the prefix, the
 * line breaks and the trailing newline all matter.
 */
#include "src/diagnostics/Diagnostics.h"
#include "tests/support/StandardErrorCapture.h"

#include <QLoggingCategory>
#include <QTest>

using namespace velmora;
using velmora::testing::StandardErrorCapture;

namespace {

Q_LOGGING_CATEGORY(lcProbe, "velmora.probe")

} // namespace

class TestDiagnostics : public QObject {
    Q_OBJECT
private slots:
    // A start-up failure carries the QML engine's errors, one a line; each line is marked as the program's.
    void everyLineOfADiagnosticIsMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("one line") << QStringLiteral("could not start: no tray")
                                  << QByteArray("velmora: could not start: no tray\n");
        QTest::newRow("start-up failure with QML errors")
            << QStringLiteral("failed to start: qrc:/AppRoot.qml:2:1: Expected token\nqrc:/AppRoot.qml:9:5: "
                              "Type Row unavailable\n")
            << QByteArray("velmora: failed to start: qrc:/AppRoot.qml:2:1: Expected token\n"
                          "velmora: qrc:/AppRoot.qml:9:5: Type Row unavailable\n");
        // Worked case: "first\r\n\nlast" gives three lines; the CR goes with its LF, the empty
        // middle line still gets the prefix, and a newline is added after "last" though the text
        // had none.
        QTest::newRow("empty line and CR LF inside")
            << QStringLiteral("first\r\n\nlast") << QByteArray("velmora: first\nvelmora: \nvelmora: last\n");
    }
    void everyLineOfADiagnosticIsMarked()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        StandardErrorCapture capture;
        writeDiagnostic(text);
        QCOMPARE(capture.text(), written);
    }

    // Qt's warnings and the UI layer's logging categories reach standard error as the program's lines too.
    void qtMessagesAreMarked()
    {
        StandardErrorCapture capture;
        // The handler that was in place is kept and reinstalled before the comparison, so output
        // after this test no longer goes through the diagnostics route.
        const QtMessageHandler previous = routeQtMessagesToDiagnostics();
        // A multi-line Qt warning must be split so its second line is marked too.
        qWarning("QML Row: Cannot anchor\nto an item that is not a sibling");
        // Category messages are expected with the category name before the text, as
        // "velmora.probe: ".
        qCWarning(lcProbe) << "Signing out failed";
        qInstallMessageHandler(previous);
        QCOMPARE(capture.text(), QByteArray("velmora: QML Row: Cannot anchor\n"
                                            "velmora: to an item that is not a sibling\n"
                                            "velmora: velmora.probe: Signing out failed\n"));
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "test_diagnostics.moc"
