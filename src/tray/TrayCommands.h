#pragma once

#include "TrayState.h"

#include <QString>

#include <optional>

namespace velmora {

// The tray commands' effects on TrayState, on the main thread.
class TrayCommands {
public:
    explicit TrayCommands(const TrayState& tray) : m_tray(tray) {}

    // A non-empty title is shown followed by one space; an empty or absent one removes the text. `running`
    // names what the timer runs on ("Brand Refresh / Concept"), for the icon's tool-tip.
    void setTitle(const std::optional<QString>& title, const std::optional<QString>& running = {}) const;
    void setSignedIn(bool signedIn) const;

private:
    const TrayState& m_tray;
};

} // namespace velmora
