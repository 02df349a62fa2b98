/*
 * Drives QML scenes for tests: load creates a component on the styled engine, parents it into the
 * window's content item and waits until the window is exposed. find and findByAccessibleName walk
 * the item tree depth-first and return the first shown match, while the input helpers send
 * synthetic mouse and key events to the window. Every helper that changes the scene ends in
 * settle, which pumps events, runs deferred deletions and waits for a pending polish, so geometry
 * read or grabbed afterwards is current.
 */
#include "QuickScene.h"

#include "ui/style/StyleSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTest>
#include <QtQuickTest/quicktest.h>

namespace velmora::testing {
namespace {

// Pre-order search that stops once found is set; a hidden or fully transparent item prunes its
// whole subtree.
void collect(QQuickItem* item, const std::function<bool(QQuickItem*)>& match, QQuickItem** found)
{
    if (*found || !item || !isShown(item))
        return;
    if (match(item)) {
        *found = item;
        return;
    }
    for (QQuickItem* child : item->childItems())
        collect(child, match, found);
}

} // namespace

bool isShown(const QQuickItem* item)
{
    // Walks up to the root, so one invisible or zero-opacity ancestor hides the item; a null item
    // skips the loop and fails the final test.
    for (const QQuickItem* i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() == 0.0)
            return false;
    return item != nullptr;
}

QStringList visibleTexts(const QQuickItem* item)
{
    QStringList texts;
    // An invisible item ends the walk for its subtree; opacity only filters a Text item's own
    // text, not its children.
    if (!item || !item->isVisible())
        return texts;
    if (item->inherits("QQuickText")) {
        const QString text = item->property("text").toString();
        if (!text.isEmpty() && item->opacity() > 0)
            texts << text;
    }
    for (const QQuickItem* child : item->childItems())
        texts << visibleTexts(child);
    return texts;
}

QuickScene::QuickScene(QSize size)
{
    // The style goes onto the engine before load creates any component through it.
    installStyle(m_engine);
    m_window.resize(size);
    m_window.setColor(Qt::white);
}

QuickScene::~QuickScene()
{
    // setParentItem gives the root only a visual parent, so it is deleted here, before the window
    // and engine members are destroyed.
    delete m_root;
}

bool QuickScene::load(const QByteArray& qml, const QVariantMap& initialProperties)
{
    QQmlComponent component(&m_engine);
    // The URL names the component for error messages and resolving relative references.
    component.setData(qml, QUrl(QStringLiteral("qrc:/velmora-test/Scene.qml")));
    QObject* object = component.createWithInitialProperties(initialProperties);
    if (!object) {
        qWarning().noquote() << component.errorString();
        return false;
    }
    m_root = qobject_cast<QQuickItem*>(object);
    // A root that is not a QQuickItem cannot be placed in the window, so it is freed and the load
    // fails.
    if (!m_root) {
        delete object;
        return false;
    }
    m_root->setParentItem(m_window.contentItem());
    m_root->setSize(m_window.size());
    m_window.show();
    m_window.requestActivate();
    if (!QTest::qWaitForWindowExposed(&m_window))
        return false;
    settle();
    return true;
}

QQuickItem* QuickScene::find(const QString& objectName, QQuickItem* scope) const
{
    QQuickItem* found = nullptr;
    collect(
        scope ? scope : m_window.contentItem(), [&](QQuickItem* i) { return i->objectName() == objectName; },
        &found);
    return found;
}

QQuickItem* QuickScene::findByAccessibleName(const QString& name) const
{
    QQuickItem* found = nullptr;
    collect(
        m_window.contentItem(),
        [&](QQuickItem* i) {
            // The Accessible attached object is a QObject child of the item, so it is looked for
            // among children, not child items.
            for (QObject* child : i->children())
                if (child->inherits("QQuickAccessibleAttached") && child->property("name").toString() == name)
                    return true;
            return false;
        },
        &found);
    return found;
}

void QuickScene::click(QQuickItem* item)
{
    QVERIFY2(item, "nothing to click");
    // QVERIFY2 returns from click on a null item. Aims at the centre: an item at scene (100, 40)
    // sized 30×20 is clicked at (115, 50).
    clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void QuickScene::hover(QQuickItem* item)
{
    QTest::mouseMove(&m_window, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    settle();
}

void QuickScene::clickAt(QPointF point)
{
    // Moving first lets the target see the hover before the press.
    QTest::mouseMove(&m_window, point.toPoint());
    QTest::mouseClick(&m_window, Qt::LeftButton, Qt::NoModifier, point.toPoint());
    settle();
}

void QuickScene::typeText(const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &m_window, Qt::Key_unknown, QString(c), Qt::NoModifier);
    settle();
}

void QuickScene::key(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(&m_window, key, modifiers);
    settle();
}

void QuickScene::settle()
{
    // Several passes let work queued by one pass run in the next, and posted DeferredDelete events
    // are delivered explicitly so deleteLater targets are gone after settle.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Positioners lay out at the next frame's polish, which a busy machine may not have reached yet: a click
    // aimed by a stale geometry lands on the row that takes that place once the frame comes.
    if (QQuickTest::qIsPolishScheduled(&m_window))
        QVERIFY(QQuickTest::qWaitForPolish(&m_window));
}

QImage QuickScene::grab()
{
    // Settles first so the grab shows the latest bindings and layout.
    settle();
    return m_window.grabWindow();
}

QImage QuickScene::save(const QString& name)
{
    const QImage image = grab();
    // The screens folder comes from a build-time macro and is created if missing; the image is
    // returned even when writing the file fails.
    QDir().mkpath(QStringLiteral(VELMORA_SCREENS_DIR));
    image.save(QStringLiteral(VELMORA_SCREENS_DIR "/%1.png").arg(name));
    return image;
}

} // namespace velmora::testing
