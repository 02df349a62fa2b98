#pragma once

#include "AwayNotice.h"
#include "AwaySettings.h"
#include "DesktopNotifier.h"
#include "IdleSource.h"
#include "ui/core/TimeEntriesStore.h"
#include "ui/foundation/Clock.h"
#include "ui/foundation/Store.h"

#include <QObject>

#include <optional>

namespace velmora {

struct AwayGuardState {
    std::optional<AwayNotice> notice;
    bool answering = false; // a choice is on its way to the backend
};

// The forgotten-timer guard: while a timer runs it listens to the desktop's idle sources; when the person
// comes back after at least the threshold with that timer still running, it asks what to do with the time
// away, in the popover and as a desktop notification. The question goes once it is answered, or when the
// timer stops or changes elsewhere.
class AwayGuard : public QObject {
    Q_OBJECT
public:
    AwayGuard(TimeEntriesStore& entries, Clock& clock, AwaySettings& settings, IdleSource& idle,
              DesktopNotifier& notifier);
    ~AwayGuard() override;

    const AwayGuardState& state() const { return m_store.state(); }
    [[nodiscard]] Subscription subscribe(Store<AwayGuardState>::Listener listener);

    // The three answers. Discard and stop go to the backend through the entries store; when it refuses, the
    // question stays (the store shows why).
    void keep();
    QCoro::Task<void> discard();
    QCoro::Task<void> stopAtLeave();

private:
    void followEntriesAndSettings();
    void onAway(qint64 leftAtMs, qint64 backAtMs);
    QCoro::Task<void> askAfterRefresh(qint64 leftAtMs, qint64 backAtMs);
    QCoro::Task<void> answerFromNotification(bool stop);
    void onNotificationAction(uint id, const QString& key);
    void show(const AwayNotice& notice);
    // Forgets the question; answered: its span is not asked about again.
    void dismiss(bool answered);
    QCoro::Task<void> notify(AwayNotice notice);
    bool beginAnswer();

    TimeEntriesStore& m_entries;
    Clock& m_clock;
    AwaySettings& m_settings;
    IdleSource& m_idle;
    DesktopNotifier& m_notifier;
    Store<AwayGuardState> m_store;
    Subscription m_entriesSubscription;
    Subscription m_settingsSubscription;
    // What the sources listen for now: the threshold in ms while a timer runs and the guard is on.
    std::optional<qint64> m_listeningMs;
    std::optional<QString> m_runningId;
    std::optional<uint> m_notificationId;
    qint64 m_answeredUntilMs = 0;
};

} // namespace velmora
