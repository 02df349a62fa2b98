// Composition root: owns every long-lived object of the program and wires them together.

#include "src/host/Diagnostics.h"
#include "src/host/ExitRequests.h"
#include "src/host/HostConfiguration.h"
#include "src/host/HostEvents.h"
#include "src/host/PopoverWindow.h"
#include "src/host/TrayIconFactory.h"
#include "src/host/TrayMenuActions.h"
#include "src/host/TrayState.h"
#include "ui/core/QtClock.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>

#include <exception>

using namespace velmora;

namespace {

const QUrl rootDocument(QStringLiteral("qrc:/velmora/host/qml/StartRoot.qml"));

} // namespace

int main(int argc, char* argv[])
{
    const HostConfiguration configuration;
    QApplication::setApplicationName(configuration.productName);
    QApplication::setApplicationVersion(configuration.version);
    QApplication::setOrganizationDomain(QStringLiteral("corvanta.com"));
    QApplication::setDesktopFileName(configuration.applicationId);
    QApplication app(argc, argv);
    // Hiding the popover must not end the program: only an exit request does.
    QApplication::setQuitOnLastWindowClosed(false);

    try {
        ExitRequests exitRequests;
        QtClock clock;
        HostEvents hostEvents;

        PopoverWindow popover(clock);

        TrayMenu menu(velmoraTrayMenuItems());
        const std::unique_ptr<TrayIcon> trayIcon =
            createTrayIcon(QDBusConnection::sessionBus(), menu, QStringLiteral("Velmora Time Tracker"));
        const TrayState trayState{trayIcon.get(), TrayMenuItemHandle(menu, QStringLiteral("sign-out"))};
        TrayMenuActions menuActions(menu, trayState, popover, hostEvents, QUrl(configuration.webAppUrl),
                                    [](const QUrl& address) { return QDesktopServices::openUrl(address); });
        popover.attachFocusLossHandler();
        QObject::connect(trayIcon.get(), &TrayIcon::activated, &popover,
                         [&popover, &trayState](QPoint point) { popover.toggle(*trayState.tray, point); });

        try {
            popover.mountRoot(rootDocument);
        } catch (const std::exception& error) {
            popover.paintStartupFailure(QString::fromUtf8(error.what()));
        }

        return QApplication::exec();
    } catch (const std::exception& error) {
        writeDiagnostic(QStringLiteral("could not start: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
