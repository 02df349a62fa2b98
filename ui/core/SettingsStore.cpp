#include "SettingsStore.h"

namespace velmora {

SettingsStore::SettingsStore(Queries& queries) : m_queries(queries) {}

Subscription SettingsStore::subscribe(Store<SettingsState>::Listener listener)
{
    return m_store.subscribe(std::move(listener));
}

QCoro::Task<void> SettingsStore::fetchSettings()
{
    const Lifetime::Watch alive = m_lifetime.watch();
    AppSettings settings;
    try {
        auto request = m_queries.appSettings();
        settings = co_await request;
    } catch (const QueryError&) {
        settings = AppSettings{}; // the settings read does not fail; should it, the default format holds
    }
    if (alive.expired())
        co_return;
    m_store.setState([&](SettingsState& s) { s.timeFormat = settings.timeFormat; });
}

} // namespace velmora
