/*
 * A QObject view over AwayGuard and AwaySettings for the interface: read-only properties for the
 * current question and whether an answer is on its way, writable ones for the switch and
 * threshold, and three invokable answers. It keeps references to both, so they must outlive it,
 * and the two subscriptions made in its constructor feed its change signals.
 */
#pragma once

#include "AwayGuard.h"
#include "AwaySettings.h"

#include <QObject>
#include <QString>

namespace velmora {

// What the popover's away banner and the "Away time…" dialog see of the guard and its settings.
class AwayFacade : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(QString stopLabel READ stopLabel NOTIFY stopLabelChanged)
    Q_PROPERTY(bool answering READ answering NOTIFY answeringChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(
        int thresholdMinutes READ thresholdMinutes WRITE setThresholdMinutes NOTIFY thresholdMinutesChanged)
    Q_PROPERTY(int minThresholdMinutes READ minThresholdMinutes CONSTANT)
    Q_PROPERTY(int maxThresholdMinutes READ maxThresholdMinutes CONSTANT)

public:
    AwayFacade(AwayGuard& guard, AwaySettings& settings);

    // True exactly while the guard holds a notice; text and stopLabel then carry its texts, and
    // are empty strings otherwise.
    bool shown() const { return m_guard.state().notice.has_value(); }
    QString text() const;
    QString stopLabel() const;
    bool answering() const { return m_guard.state().answering; }
    bool enabled() const { return m_settings.preferences().enabled; }
    void setEnabled(bool enabled);
    int thresholdMinutes() const { return m_settings.preferences().thresholdMinutes; }
    void setThresholdMinutes(int minutes);
    // Same bounds the settings clamp to, so a control limited by these never asks for a value the
    // settings would change.
    int minThresholdMinutes() const { return AwaySettings::minThresholdMinutes; }
    int maxThresholdMinutes() const { return AwaySettings::maxThresholdMinutes; }

    Q_INVOKABLE void keep();
    Q_INVOKABLE void discard();
    Q_INVOKABLE void stopAtLeave();

signals:
    void shownChanged();
    void textChanged();
    void stopLabelChanged();
    void answeringChanged();
    void enabledChanged();
    void thresholdMinutesChanged();

private:
    AwayGuard& m_guard;
    AwaySettings& m_settings;
    // The constructor's listeners capture this, so these are held as members for the facade's
    // whole lifetime.
    Subscription m_guardSubscription;
    Subscription m_settingsSubscription;
};

} // namespace velmora
