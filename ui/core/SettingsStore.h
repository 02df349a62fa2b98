#pragma once

#include "Store.h"
#include "ui/backend/Queries.h"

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
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace velmora
