#pragma once

#include "TrayIcon.h"
#include "TrayMenu.h"

namespace velmora {

// The tray icon and the "Sign out" item, written once at start-up and only read afterwards.
struct TrayState {
    TrayIcon* tray;
    TrayMenuItemHandle sign_out;
};

} // namespace velmora
