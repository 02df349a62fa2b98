#include "PopoverFixture.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

using namespace velmora::testing;

namespace {

// Every text item under `item` whose text holds markup characters, with whether it draws them as they are.
void collectMarkupTexts(QQuickItem* item, QStringList& plain, QStringList& styled)
{
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (text.contains(QLatin1Char('<')))
            (item->property("textFormat").toInt() == 0 /* Text.PlainText */ ? plain : styled) << text;
    }
    for (QQuickItem* child : item->childItems())
        collectMarkupTexts(child, plain, styled);
}

} // namespace

// Notes, project, client and user names and error texts come from outside: they are drawn as they are,
// never read as markup (which would style them, or load what an image tag names).
class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    void isDrawnAsPlainText()
    {
        PopoverFixture f;
        f.seedProjects();
        f.queries.projectList[2].name = QStringLiteral("<b>Website</b>");
        f.queries.projectList[2].client.name = QStringLiteral("<i>Acme</i>");
        f.queries.projectList[2].tasks[0].name = QStringLiteral("<u>Design</u>");
        f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                           QStringLiteral("2026-01-07"), 1.5,
                           QStringLiteral("<img src=\"https://example.invalid/x.png\"> page"));
        f.queries.addEntry(QStringLiteral("p-website"), QStringLiteral("t-design"),
                           QStringLiteral("2026-01-07"), 0.5);
        QVERIFY(f.mountRoot());
        f.auth.set(true,
                   velmora::User{f.queries.userId, QStringLiteral("<h1>Ada</h1>"),
                                 QStringLiteral("<b>ada</b>@corvanta.com")},
                   false, {});
        f.scene.settle();
        f.scene.click(f.scene.find(QStringLiteral("avatar"))); // the account menu shows name and address
        f.queries.failNext = QStringLiteral("<b>Could not load your time</b>");
        f.entries.fetchEntries();
        f.scene.settle();

        QStringList plain;
        QStringList styled;
        collectMarkupTexts(f.scene.window().contentItem(), plain, styled);
        QVERIFY2(styled.isEmpty(), qPrintable(styled.join(u'|')));
        for (const char* shown :
             {"<img src=\"https://example.invalid/x.png\"> page", "<i>Acme</i>", "<h1>Ada</h1>",
              "<b>ada</b>@corvanta.com", "<b>Could not load your time</b>"})
            QVERIFY2(plain.contains(QString::fromUtf8(shown)),
                     qPrintable(plain.join(u'|') + " lacks " + shown));
        // A row label may cut the project to keep the task readable; the task's markup still shows as text.
        QVERIFY2(std::any_of(
                     plain.cbegin(), plain.cend(),
                     [](const QString& text) { return text.endsWith(QStringLiteral(" / <u>Design</u>")); }),
                 qPrintable(plain.join(u'|')));

        f.auth.set(false, {}, false,
                   QStringLiteral("<a href=\"https://example.invalid\">Sign-in failed</a>"));
        f.scene.settle();
        plain.clear();
        collectMarkupTexts(f.scene.window().contentItem(), plain, styled);
        QVERIFY2(styled.isEmpty(), qPrintable(styled.join(u'|')));
        QVERIFY(plain.contains(QStringLiteral("<a href=\"https://example.invalid\">Sign-in failed</a>")));
    }
};

QTEST_MAIN(TestOutsideText)
#include "test_outside_text.moc"
