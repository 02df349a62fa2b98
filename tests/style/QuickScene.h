#pragma once

#include <QQmlEngine>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

namespace velmora::testing {

// A QML scene in an offscreen window drawn by Qt Quick's software renderer, with helpers to find
// items, click and type as a user would, and save what was drawn.
class QuickScene {
public:
    explicit QuickScene(QSize size = {380, 520});
    ~QuickScene();

    QQmlEngine& engine() { return m_engine; }
    QQuickWindow& window() { return m_window; }

    // Creates the QML text as the window's content; false (with the errors printed) when it fails.
    bool load(const QByteArray& qml, const QVariantMap& initialProperties = {});
    QQuickItem* root() const { return m_root; }

    // The visible item with this objectName (under `scope` when given), or null.
    QQuickItem* find(const QString& objectName, QQuickItem* scope = nullptr) const;
    // The visible item whose Accessible.name is this text, or null.
    QQuickItem* findByAccessibleName(const QString& name) const;

    void click(QQuickItem* item);
    void hover(QQuickItem* item);
    void clickAt(QPointF windowPoint);
    void typeText(const QString& text);
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Lets bindings, queued calls and the next frame happen.
    void settle();

    QImage grab();
    // Saves a grab as <screens folder>/<name>.png and returns it.
    QImage save(const QString& name);

private:
    QQmlEngine m_engine;
    QQuickWindow m_window;
    QQuickItem* m_root = nullptr;
};

// Text of every visible Text item under `item`, in tree order.
QStringList visibleTexts(const QQuickItem* item);
bool isShown(const QQuickItem* item);

} // namespace velmora::testing
