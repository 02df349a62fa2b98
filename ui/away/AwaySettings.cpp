/*
 * Reads the guard's switch and threshold from QSettings once, at construction, and writes each
 * change both to storage and to the store that announces it. Thresholds are clamped to the class
 * bounds on reading and on writing, so the store never holds one outside them.
 */
#include "AwaySettings.h"

#include <algorithm>

namespace velmora {
namespace {

const QString enabledKey = QStringLiteral("away/enabled");
const QString thresholdKey = QStringLiteral("away/thresholdMinutes");

int clampThreshold(int minutes)
{
    return std::clamp(minutes, AwaySettings::minThresholdMinutes, AwaySettings::maxThresholdMinutes);
}

AwayPreferences read(QSettings& storage)
{
    AwayPreferences preferences;
    preferences.enabled = storage.value(enabledKey, preferences.enabled).toBool();
    bool isNumber = false;
    // The default is the fallback, so a missing key gives 10 with isNumber true; text like "abc"
    // fails toInt and keeps the default; a stored 500 is clamped to 240.
    const int minutes = storage.value(thresholdKey, preferences.thresholdMinutes).toInt(&isNumber);
    // A hand-edited value that is no number falls back to the default rather than to 0.
    preferences.thresholdMinutes = isNumber ? clampThreshold(minutes) : preferences.thresholdMinutes;
    return preferences;
}

} // namespace

AwaySettings::AwaySettings(std::unique_ptr<QSettings> storage)
    : m_storage(std::move(storage)), m_store(read(*m_storage))
{
}

Subscription AwaySettings::subscribe(Store<AwayPreferences>::Listener listener)
{
    return m_store.subscribe(std::move(listener));
}

void AwaySettings::setEnabled(bool enabled)
{
    m_storage->setValue(enabledKey, enabled);
    m_store.setState([enabled](AwayPreferences& p) { p.enabled = enabled; });
}

void AwaySettings::setThresholdMinutes(int minutes)
{
    // E.g. 0 becomes 1 and 300 becomes 240; the clamped value is both saved and announced, so the
    // facade reads back what was kept.
    const int kept = clampThreshold(minutes);
    m_storage->setValue(thresholdKey, kept);
    m_store.setState([kept](AwayPreferences& p) { p.thresholdMinutes = kept; });
}

} // namespace velmora
