/*
 * Exposes the settings store's time format to QML, notifying only when the format text changes,
 * and starts fetches without waiting for them.
 */
#include "SettingsFacade.h"

#include "DropFailure.h"
#include "SettingsStore.h"

namespace velmora {

SettingsFacade::SettingsFacade(SettingsStore& store, QObject* parent)
    : QObject(parent), m_store(store),
      m_subscription(store.subscribe([this](const SettingsState& next, const SettingsState& previous) {
          if (next.timeFormat != previous.timeFormat)
              emit timeFormatChanged();
      }))
{
}

QString SettingsFacade::timeFormat() const
{
    return m_store.state().timeFormat;
}

void SettingsFacade::fetchSettings()
{
    fireAndForget(m_store.fetchSettings());
}

} // namespace velmora
