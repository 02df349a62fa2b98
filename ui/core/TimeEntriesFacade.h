#pragma once

#include "TimeEntriesState.h"
#include "ui/foundation/Subscription.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace velmora {

class TimeEntriesStore;

// The time-entries store as QML sees it. Actions are started and not waited for; their failures are
// already in `error`, so they are dropped here.
class TimeEntriesFacade : public QObject {
    Q_OBJECT
    // Local midnight of the week's Monday (QML reads it as a Date; the lint of Qt 6.4 knows no bare date).
    Q_PROPERTY(QDateTime selectedWeekStart READ selectedWeekStart NOTIFY selectedWeekStartChanged)
    Q_PROPERTY(int selectedDayIndex READ selectedDayIndex NOTIFY selectedDayIndexChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool weekAnswered READ weekAnswered NOTIFY weekAnsweredChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Ticks of the clock notify only what reads the time.
    Q_PROPERTY(qint64 now READ now NOTIFY nowChanged)
    // The selected week's seven day totals in hours, notified only when one of them changes.
    Q_PROPERTY(QList<double> dayTotals READ dayTotals NOTIFY dayTotalsChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY hasEntriesChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(QVariant runningEntry READ runningEntry NOTIFY runningEntryChanged)
public:
    explicit TimeEntriesFacade(TimeEntriesStore& store, QObject* parent = nullptr);

    QDateTime selectedWeekStart() const;
    int selectedDayIndex() const;
    bool isLoading() const;
    bool weekAnswered() const; // the selected week's load has answered, with entries or a failure
    QString error() const;     // empty: none
    qint64 now() const;
    bool hasEntries() const;
    QVariantList entries() const;  // TimeEntryGadget values
    QVariant runningEntry() const; // a TimeEntryGadget, or null
    QList<double> dayTotals() const { return m_dayTotals; }

    // What the views do with the week; the day's gestures go through the day view model.
    Q_INVOKABLE void fetchEntries();
    Q_INVOKABLE void nextWeek();
    Q_INVOKABLE void prevWeek();
    Q_INVOKABLE void goToToday();
    Q_INVOKABLE void selectDay(int dayIndex);

signals:
    void selectedWeekStartChanged();
    void selectedDayIndexChanged();
    void isLoadingChanged();
    void weekAnsweredChanged();
    void errorChanged();
    void nowChanged();
    void dayTotalsChanged();
    void hasEntriesChanged();
    void entriesChanged();
    void runningEntryChanged();

private:
    void onStoreChanged(const TimeEntriesState& next, const TimeEntriesState& previous);
    QList<double> readDayTotals() const;

    TimeEntriesStore& m_store;
    // What the store derives, as last notified.
    QList<double> m_dayTotals;
    bool m_weekAnswered = false;
    std::optional<TimeEntry> m_runningEntry;
    Subscription m_subscription;
};

} // namespace velmora
