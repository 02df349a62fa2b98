#include "PopoverWindow.h"

#include "PopoverPlacement.h"
#include "X11WindowHints.h"
#include "src/diagnostics/Diagnostics.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QStyleHints>
#include <QThread>

namespace velmora {

namespace {

// A click on the icon arrives after the focus loss it causes; within this time, and near where the pointer
// was when the focus went, it only closes.
constexpr qint64 clickAfterFocusLossMs = 300;
constexpr int clickAfterFocusLossDistance = 64;

const QUrl failurePainter(QStringLiteral("qrc:/velmora/host/qml/StartupFailure.qml"));

std::vector<PlacementScreen> placementScreens()
{
    std::vector<PlacementScreen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->availableGeometry(), 1.0});
    return screens;
}

// Panels report click points in device pixels; windows are placed in Qt's scaled coordinates, which keep
// each screen's origin.
QPoint fromDevicePixels(const QPoint& point)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect logical = screen->geometry();
        const qreal ratio = screen->devicePixelRatio();
        const QRect device(logical.topLeft(), logical.size() * ratio);
        if (device.contains(point))
            return logical.topLeft() + (point - logical.topLeft()) / ratio;
    }
    return point;
}

} // namespace

PopoverWindow::PopoverWindow(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    m_view.setTitle(QStringLiteral("Velmora Time Tracker"));
    m_view.setIcon(QIcon(QStringLiteral(":/velmora/host/icons/velmora.svg")));
    m_view.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_view.setMinimumSize(size);
    m_view.setMaximumSize(size);
    m_view.resize(size);
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.setColor(Qt::white);
}

void PopoverWindow::attachFocusLossHandler()
{
    connect(&m_view, &QWindow::activeChanged, this, &PopoverWindow::onActiveChanged, Qt::UniqueConnection);
}

bool PopoverWindow::mountRoot(const QUrl& source, const QVariantMap& initialProperties)
{
    m_view.setInitialProperties(initialProperties);
    m_view.setSource(source);
    if (m_view.status() != QQuickView::Ready || !m_view.rootObject()) {
        QStringList lines;
        for (const QQmlError& error : m_view.errors())
            lines.append(error.toString());
        paintStartupFailure(lines.isEmpty() ? QStringLiteral("Unknown error")
                                            : lines.join(QLatin1Char('\n')));
        return false;
    }
    m_mounted = true;
    return true;
}

void PopoverWindow::unmountRoot()
{
    m_view.setSource(QUrl());
    m_mounted = false;
}

void PopoverWindow::paintStartupFailure(const QString& message)
{
    writeDiagnostic(QStringLiteral("failed to start: ") + message);
    if (m_mounted || m_failurePainted)
        return;
    m_failurePainted = true;
    QQmlComponent painter(m_view.engine(), failurePainter);
    QObject* block = painter.createWithInitialProperties({{QStringLiteral("message"), message}});
    auto* item = qobject_cast<QQuickItem*>(block);
    if (!item) {
        delete block;
        writeDiagnostic(QStringLiteral("could not paint the start-up failure: ") + painter.errorString());
        return;
    }
    item->setParent(m_view.contentItem());
    item->setParentItem(m_view.contentItem());
}

void PopoverWindow::toggle(const TrayIcon& tray, QPoint clickPoint)
{
    if (m_taskbarWindow) {
        if (m_view.isVisible() && m_view.windowState() != Qt::WindowMinimized)
            m_view.hide();
        else
            showAndFocus();
        return;
    }
    // Kept for showing the popover later from the menu, where no click point comes along.
    m_lastClickPoint = clickPoint.isNull() ? QCursor::pos() : fromDevicePixels(clickPoint);
    const qint64 now = m_clock.monotonicMs();
    // Panels report both clicks of a double click; the second one leaves the popover the first one opened.
    const bool secondOfDoubleClick =
        m_shownByClickAtMs &&
        now - *m_shownByClickAtMs < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    if (m_view.isVisible()) {
        if (!secondOfDoubleClick)
            m_view.hide();
        return;
    }
    // A click elsewhere just before took the focus, not this click: the pointer was not at the icon then.
    const bool thisClickTookTheFocus =
        m_hiddenByFocusLossAtMs && now - *m_hiddenByFocusLossAtMs < clickAfterFocusLossMs &&
        (m_focusLossPointer - *m_lastClickPoint).manhattanLength() <= clickAfterFocusLossDistance;
    if (thisClickTookTheFocus && !secondOfDoubleClick) {
        // This click took the focus away: the user meant to close the popover, which has happened.
        m_hiddenByFocusLossAtMs.reset();
        return;
    }
    showPopover(tray);
    m_shownByClickAtMs = secondOfDoubleClick ? std::nullopt : std::optional<qint64>(now);
}

void PopoverWindow::toggleOnRequest(const TrayIcon& tray)
{
    m_shownByClickAtMs.reset();
    toggle(tray, QPoint());
    // Nor is a click on the icon right after it the second of a double click.
    m_shownByClickAtMs.reset();
}

void PopoverWindow::showAtPointer(const TrayIcon& tray)
{
    m_lastClickPoint = QCursor::pos();
    showPopover(tray);
}

void PopoverWindow::showPopover(const TrayIcon& tray)
{
    // A window in the taskbar stays where the window manager put it.
    if (!m_taskbarWindow)
        placeUnder(tray);
    showAndFocus();
}

void PopoverWindow::placeUnder(const TrayIcon& tray)
{
    PlacementRequest request;
    request.iconRectangle = tray.rectangle();
    request.clickPoint = m_lastClickPoint;
    request.cursorPosition = QCursor::pos();
    request.screens = placementScreens();
    request.popoverSize = size;
    if (const auto position = popoverPosition(request))
        m_view.setPosition(*position);
}

void PopoverWindow::showAndFocus()
{
    m_hiddenByFocusLossAtMs.reset();
    if (m_taskbarWindow) {
        m_view.showNormal();
    } else {
        keepOutOfTaskbarAndPager(m_view);
        m_view.show();
    }
    m_view.raise();
    m_view.requestActivate();
}

void PopoverWindow::showAndFocusWithoutMoving()
{
    if (QThread::currentThread() == thread()) {
        showAndFocus();
        return;
    }
    QMetaObject::invokeMethod(this, &PopoverWindow::showAndFocus, Qt::BlockingQueuedConnection);
}

void PopoverWindow::onActiveChanged()
{
    if (m_taskbarWindow || m_view.isActive() || !m_view.isVisible())
        return;
    m_hiddenByFocusLossAtMs = m_clock.monotonicMs();
    m_focusLossPointer = QCursor::pos();
    m_view.hide();
}

void PopoverWindow::becomeTaskbarWindow(bool minimised)
{
    m_taskbarWindow = true;
    m_view.setFlags(Qt::Window);
    m_view.installEventFilter(this);
    if (minimised)
        m_view.showMinimized();
    else
        showAndFocus();
}

bool PopoverWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_view)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Close) {
        // Closing would end the window for good; the program lives on, and a later start shows it again.
        event->ignore();
        m_view.hide();
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Q)) {
        QCoreApplication::quit();
        return true;
    }
    return false;
}

} // namespace velmora
