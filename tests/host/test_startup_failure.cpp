/*
 * Checks how PopoverWindow shows a startup failure. When the root QML document cannot be mounted,
 * a text block with a fixed colour and 24 points of padding is painted beside the root, holding a
 * headline and the loader's message. Only the first failure is painted, and none once a root is
 * mounted. The helpers find that block among the window's content items and count its colour in a
 * grabbed frame.
 */
#include "src/popover/PopoverWindow.h"
#include "tests/support/ManualClock.h"

#include <QImage>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::testing;

namespace {

// The block's colour, checked both as a property and as pixels of the grabbed frame.
const QColor failureColour(0x99, 0x1b, 0x1b);

// The painted block, if any: the first child of the window's content that is not the root.
QQuickItem* paintedBlock(PopoverWindow& popover)
{
    // Any other child of the content item counts as the block, whether or not a root object
    // exists.
    for (QQuickItem* child : popover.window().contentItem()->childItems()) {
        if (child != popover.window().rootObject())
            return child;
    }
    return nullptr;
}

// Counts exact matches only, so blended edge pixels are left out; QColor::rgb() reports both
// colours as opaque, so alpha plays no part.
int pixelsOfColour(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).rgb() == colour.rgb();
    return count;
}

} // namespace

class TestStartupFailure : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    // Writes a QML document into the temporary folder and returns its file URL; the file closes
    // when the QFile goes out of scope, so the text is on disk before it is loaded.
    QUrl document(const char* name, const QByteArray& text)
    {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return QUrl::fromLocalFile(file.fileName());
    }

private slots:
    void aBrokenRootIsPainted_data()
    {
        QTest::addColumn<QUrl>("root");
        QTest::addColumn<QString>("inMessage");
        QTest::newRow("syntax error") << document("Broken.qml", "import QtQuick\nRectangle { width: }\n")
                                      << QStringLiteral("Broken.qml:2");
        QTest::newRow("unknown module") << document("Missing.qml", "import Velmora.Nowhere\nItem {}\n")
                                        << QStringLiteral("Velmora.Nowhere");
        // Nothing is written under this name, so loading fails on a missing file.
        QTest::newRow("no such file") << QUrl::fromLocalFile(folder.filePath(QStringLiteral("Absent.qml")))
                                      << QStringLiteral("Absent.qml");
    }

    void aBrokenRootIsPainted()
    {
        QFETCH(QUrl, root);
        QFETCH(QString, inMessage);
        ManualClock clock;
        PopoverWindow popover(clock);

        // mountRoot reports failure and leaves the window unmounted, with the block painted
        // instead.
        QVERIFY(!popover.mountRoot(root));
        QVERIFY(!popover.isMounted());
        QQuickItem* block = paintedBlock(popover);
        QVERIFY(block);
        const QString text = block->property("text").toString();
        QVERIFY2(text.startsWith(QStringLiteral("Velmora failed to start.\n\n")), qPrintable(text));
        QVERIFY2(text.contains(inMessage), qPrintable(text));
        QCOMPARE(block->property("color").value<QColor>(), failureColour);
        QCOMPARE(block->property("padding").toReal(), 24.0);

        // The block must reach the screen, not only exist as an item.
        popover.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&popover.window()));
        const QImage frame = popover.window().grabWindow();
        QVERIFY(pixelsOfColour(frame, failureColour) > 0);

        // Only the first failure is painted.
        popover.paintStartupFailure(QStringLiteral("a second failure"));
        QCOMPARE(paintedBlock(popover), block);
        QCOMPARE(block->property("text").toString(), text);
    }

    // Lines break between words; a word too long for the line still breaks inside, so nothing runs off.
    void longMessagesWrapAtWords()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        QCOMPARE(popover.window().title(), QStringLiteral("Velmora Time Tracker"));
        QVERIFY(!popover.window().icon().isNull());
        // The last 120 letters contain no space, so they can fit only by breaking inside the word.
        popover.paintStartupFailure(
            QStringLiteral("WebCrypto is unavailable, so PKCE would fall back to a plain "
                           "code challenge. ") +
            QString(120, u'x'));
        QQuickItem* block = paintedBlock(popover);
        QVERIFY(block);
        QCOMPARE(block->property("wrapMode").toInt(), 4); // Text.WrapAtWordBoundaryOrAnywhere
        popover.window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&popover.window()));
        // 48 is the 24-point padding on both sides, so the text must fit within the block's inner
        // width.
        QVERIFY2(block->property("contentWidth").toReal() <= block->width() - 48,
                 qPrintable(QStringLiteral("%1 of %2")
                                .arg(block->property("contentWidth").toReal())
                                .arg(block->width())));
    }

    // After a successful mount a later failure is ignored: no block is added and none is recorded.
    void aMountedRootIsNotPaintedOver()
    {
        ManualClock clock;
        PopoverWindow popover(clock);
        // A document from the program's own resources, expected to mount.
        QVERIFY(popover.mountRoot(QUrl(QStringLiteral("qrc:/velmora/host/qml/StartRoot.qml"))));
        popover.paintStartupFailure(QStringLiteral("after the mount"));
        QVERIFY(!paintedBlock(popover));
        QVERIFY(!popover.hasPaintedFailure());
    }
};

QTEST_MAIN(TestStartupFailure)
#include "test_startup_failure.moc"
