/*
 * Shows the tray icon through QSystemTrayIcon, with a QMenu built once from the TrayMenu. The
 * constructor mirrors each menu item as an action, keeps the enabled states in step through
 * itemChanged, and turns a left click into activated with no position. setRunning swaps the icon
 * between plain and dotted only when the running state flips, and it always rewrites the tool-tip.
 */
#include "SystemTrayFallback.h"

#include <QAction>
#include <QPainter>
#include <QSvgRenderer>

namespace velmora {

namespace {

// The full-colour application icon; with a dark dot at its upper right while a timer runs.
QIcon applicationIcon(bool running)
{
    const QString artwork = QStringLiteral(":/velmora/host/icons/velmora.svg");
    if (!running)
        return QIcon(artwork);
    // Drawn at 64 pixels; QIcon scales the result to the size the tray asks for.
    constexpr int size = 64;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // Cleared to transparent, because a new QImage's pixels are uninitialised and would show
    // through around the artwork.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QSvgRenderer(artwork).render(&painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    painter.setBrush(QColor(0x20, 0x20, 0x20));
    // With size 64, the dot's box starts at x 38.4, y 2 and is 23.04 wide, so it ends at 61.44 and
    // stays inside the image. The white 3-pixel pen outlines it.
    painter.drawEllipse(QRectF(size * 0.6, 2, size * 0.36, size * 0.36));
    // Ended before the conversion, so all painting is finished in the image.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

SystemTrayFallback::SystemTrayFallback(TrayMenu& menu, QString toolTipTitle)
    : m_toolTipTitle(std::move(toolTipTitle))
{
    for (const TrayMenuItem& item : menu.items()) {
        if (item.isSeparator()) {
            m_contextMenu.addSeparator();
            continue;
        }
        QAction* action = m_contextMenu.addAction(item.label);
        action->setEnabled(item.enabled);
        // The id is captured by value; the menu is captured by reference, so the TrayMenu must
        // outlive this object.
        connect(action, &QAction::triggered, &menu, [&menu, id = item.id] { menu.choose(id); });
    }
    connect(&menu, &TrayMenu::itemChanged, this, [this, &menu](int index) {
        // The indexes line up because every item, separators included, added exactly one action in
        // the loop above. The menu's item count therefore must not change afterwards.
        m_contextMenu.actions().at(index)->setEnabled(menu.items()[index].enabled);
    });

    // XEmbed trays draw on any background: the full-colour application icon stays visible on all of them.
    m_icon.setIcon(applicationIcon(false));
    m_icon.setToolTip(m_toolTipTitle);
    m_icon.setContextMenu(&m_contextMenu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            emit activated(QPoint());
    });
    m_icon.show();
}

void SystemTrayFallback::setTitle(const QString& title)
{
    // Only stored, since these trays draw no text beside the icon.
    m_title = title;
}

void SystemTrayFallback::setRunning(const QString& description)
{
    if (description == m_running)
        return;
    // Redrawn only when running turns on or off. For example, "A — 1:45" to "A — 1:46" changes
    // only the tool-tip.
    if (description.isEmpty() != m_running.isEmpty())
        m_icon.setIcon(applicationIcon(!description.isEmpty()));
    m_running = description;
    // For example, a tool-tip title "Velmora" and the description "A — 1:45" give "Velmora\nA —
    // 1:45".
    m_icon.setToolTip(description.isEmpty() ? m_toolTipTitle
                                            : m_toolTipTitle + QLatin1Char('\n') + description);
}

std::optional<QRect> SystemTrayFallback::rectangle() const
{
    const QRect geometry = m_icon.geometry();
    // An empty geometry means the tray has not placed the icon, which is reported as no rectangle.
    if (geometry.isEmpty())
        return std::nullopt;
    return geometry;
}

} // namespace velmora
