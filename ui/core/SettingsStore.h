#pragma once

#include "Queries.h"
#include "ui/foundation/Lifetime.h"
#include "ui/foundation/Store.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velmora {

struct SettingsState {
    QString timeFormat = kDecimalFormat; // stored as it comes; unknown values format as decimal
};

// The organisation-wide form in which hours are shown.
class SettingsStore {
public:
    explicit SettingsStore(Queries& queries);
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const SettingsState& state() const { return m_store.state(); }
    [[nodiscard]] Subscription subscribe(Store<SettingsState>::Listener listener);

    // Never fails: without a readable setting the format is "decimal".
    QCoro::Task<void> fetchSettings();

private:
    Queries& m_queries;
    Store<SettingsState> m_store;
    Lifetime m_lifetime;
};

} // namespace velmora
