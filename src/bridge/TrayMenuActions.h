#pragma once

#include "HostEvents.h"
#include "src/popover/PopoverWindow.h"
#include "src/tray/TrayState.h"

#include <QObject>
#include <QUrl>

#include <functional>

namespace velmora {

// What the tray menu's items do.
class TrayMenuActions : public QObject {
    Q_OBJECT
public:
    // Opens an address in the default browser; false when that failed.
    using UrlOpener = std::function<bool(const QUrl&)>;

    TrayMenuActions(TrayMenu& menu, const TrayState& tray, PopoverWindow& popover, HostEvents& events,
                    QUrl webAppAddress, UrlOpener openUrl);

    void handle(const QString& itemId);

private:
    const TrayState& m_tray;
    PopoverWindow& m_popover;
    HostEvents& m_events;
    QUrl m_webAppAddress;
    UrlOpener m_openUrl;
};

} // namespace velmora
