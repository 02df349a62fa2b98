#pragma once

#include "ApplicationInstance.h"
#include "src/popover/PopoverWindow.h"
#include "src/tray/TrayState.h"

#include <QObject>

namespace velmora {

// What later starts of the program ask of the running one: a plain start shows the popover at the pointer,
// --toggle shows or hides it there, --quit ends the program as "Quit Velmora" does.
class LaterStartRequests : public QObject {
    Q_OBJECT
public:
    LaterStartRequests(ApplicationInstance& instance, PopoverWindow& popover, const TrayState& tray);

private:
    PopoverWindow& m_popover;
    const TrayState& m_tray;
};

} // namespace velmora
