// Composition root: owns every long-lived object of the program and wires them together.

#include "src/UiLayer.h"
#include "src/auth_listener/AuthCodeListener.h"
#include "src/bridge/HostBridge.h"
#include "src/bridge/HostEvents.h"
#include "src/bridge/TrayMenuActions.h"
#include "src/diagnostics/Diagnostics.h"
#include "src/host/ApplicationInstance.h"
#include "src/host/DisplayPlatform.h"
#include "src/host/ExitRequests.h"
#include "src/host/HostConfiguration.h"
#include "src/host/LaterStartRequests.h"
#include "src/host/StartHandOver.h"
#include "src/host/StartOptions.h"
#include "src/host/TrayIconFactory.h"
#include "src/keychain/KeychainCommands.h"
#include "src/popover/PopoverWindow.h"
#include "src/tray/TrayState.h"
#include "ui/foundation/QtClock.h"
#include "ui/views/ViewsSetup.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QQuickWindow>

#include <exception>
#include <memory>

using namespace velmora;

namespace {

const QUrl rootDocument(QStringLiteral("qrc:/qt/qml/Velmora/Views/AppRoot.qml"));

} // namespace

int main(int argc, char* argv[])
{
    routeQtMessagesToDiagnostics();
    const HostConfiguration configuration;
    const auto commandLine = readCommandLine(commandLineArguments(argc, argv), configuration.version);
    if (const auto* answered = std::get_if<CommandLineAnswer>(&commandLine))
        return printCommandLineAnswer(*answered);
    const StartOptions& options = std::get<StartOptions>(commandLine);

    QApplication::setApplicationName(configuration.productName);
    QApplication::setApplicationVersion(configuration.version);
    QApplication::setOrganizationDomain(QStringLiteral("corvanta.com"));
    QApplication::setDesktopFileName(configuration.applicationId);
    // The popover is small and mostly still: Qt Quick's software renderer opens it faster than a GL context
    // and needs about a third of the memory. QT_QUICK_BACKEND still chooses another.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    preferPlatformForPlacement();
    QApplication app(argc, argv);
    // Hiding the popover must not end the program: only an exit request does.
    QApplication::setQuitOnLastWindowClosed(false);

    // One Velmora per session: decided before anything takes a port, the keychain or the tray.
    ApplicationInstance instance(QDBusConnection::sessionBus(), configuration.applicationId);
    if (const std::optional<int> finished = runOnceOrHandOver(instance, options))
        return *finished;

    try {
        ExitRequests exitRequests;
        QtClock clock;
        HostEvents hostEvents;
        const auto openInBrowser = [](const QUrl& address) {
            return QDesktopServices::openUrl(address);
        };

        PopoverWindow popover(clock);

        TrayMenu menu(velmoraTrayMenuItems());
        const std::unique_ptr<TrayIcon> trayIcon =
            createTrayIcon(QDBusConnection::sessionBus(), menu, QStringLiteral("Velmora Time Tracker"),
                           popover, options.atLogin);
        const TrayState trayState{trayIcon.get(), TrayMenuItemHandle(menu, QStringLiteral("sign-out"))};
        TrayMenuActions menuActions(menu, trayState, popover, hostEvents, QUrl(configuration.webAppUrl),
                                    openInBrowser);
        popover.attachFocusLossHandler();
        QObject::connect(trayIcon.get(), &TrayIcon::activated, &popover,
                         [&popover, &trayState](QPoint point) { popover.toggle(*trayState.tray, point); });
        const LaterStartRequests laterStarts(instance, popover, trayState);
        if (options.request == StartRequest::Toggle)
            popover.showAtPointer(*trayState.tray);

        // From here on a failure is painted into the popover: the tray works, so the user sees it and can
        // quit.
        std::unique_ptr<KeychainCommands> keychain;
        std::unique_ptr<AuthCodeListener> authCodes;
        std::unique_ptr<HostBridge> hostBridge;
        std::unique_ptr<UiLayer> ui;
        QMetaObject::Connection popoverVisibility;
        try {
            keychain = std::make_unique<KeychainCommands>(configuration.applicationId);
            authCodes =
                std::make_unique<AuthCodeListener>([&popover] { popover.showAndFocusWithoutMoving(); });
            hostBridge = std::make_unique<HostBridge>(trayState, hostEvents, *keychain, *authCodes,
                                                      SignInAddressAllowList(configuration.hostedDomain),
                                                      openInBrowser);
            ui = std::make_unique<UiLayer>(
                *hostBridge, clock, BackendSettings{configuration.projectUrl, configuration.publishableKey},
                popover.isVisible());
            popoverVisibility = QObject::connect(&popover.window(), &QWindow::visibleChanged, &popover,
                                                 [&ui](bool visible) { ui->setPopoverVisible(visible); });
            // The one place where the UI is mounted into the popover.
            installViews(*popover.window().engine());
            popover.mountRoot(rootDocument, ui->rootProperties());
        } catch (const std::exception& error) {
            popover.paintStartupFailure(QString::fromUtf8(error.what()));
        }

        const int status = QApplication::exec();
        // The popover outlives the UI layer: nothing of it may reach the UI layer once that is gone, and
        // the views go before the stores and facades they are bound to.
        QObject::disconnect(popoverVisibility);
        popover.unmountRoot();
        return status;
    } catch (const std::exception& error) {
        writeDiagnostic(QStringLiteral("could not start: ") + QString::fromUtf8(error.what()));
        return 1;
    }
}
