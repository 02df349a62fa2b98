#pragma once

#include "ui/foundation/Store.h"

#include <QSettings>

#include <memory>

namespace velmora {

struct AwayPreferences {
    bool enabled = true;
    int thresholdMinutes = 10;
};

// The guard's switch and threshold, kept per user in the local settings file and announced when they
// change.
class AwaySettings {
public:
    static constexpr int minThresholdMinutes = 1;
    static constexpr int maxThresholdMinutes = 240;

    explicit AwaySettings(std::unique_ptr<QSettings> storage);

    const AwayPreferences& preferences() const { return m_store.state(); }
    [[nodiscard]] Subscription subscribe(Store<AwayPreferences>::Listener listener);

    void setEnabled(bool enabled);
    // Kept within minThresholdMinutes … maxThresholdMinutes.
    void setThresholdMinutes(int minutes);

private:
    std::unique_ptr<QSettings> m_storage;
    Store<AwayPreferences> m_store;
};

} // namespace velmora
