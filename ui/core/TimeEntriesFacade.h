#pragma once

#include "TimeEntriesState.h"
#include "ui/foundation/Subscription.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>

namespace velmora {

class TimeEntriesStore;

// The week as QML sees it: what the header and the day strip read. The day's rows, its failures and its
// gestures go through the day view model. Actions are started and not waited for; their failures are in
// the store's state, so they are dropped here.
class TimeEntriesFacade : public QObject {
    Q_OBJECT
    // Local midnight of the week's Monday (QML reads it as a Date; the lint of Qt 6.4 knows no bare date).
    Q_PROPERTY(QDateTime selectedWeekStart READ selectedWeekStart NOTIFY selectedWeekStartChanged)
    Q_PROPERTY(int selectedDayIndex READ selectedDayIndex NOTIFY selectedDayIndexChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool weekAnswered READ weekAnswered NOTIFY weekAnsweredChanged)
    // Ticks of the clock notify only what reads the time.
    Q_PROPERTY(qint64 now READ now NOTIFY nowChanged)
    // The selected week's seven day totals in hours, notified only when one of them changes.
    Q_PROPERTY(QList<double> dayTotals READ dayTotals NOTIFY dayTotalsChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY hasEntriesChanged)
public:
    explicit TimeEntriesFacade(TimeEntriesStore& store, QObject* parent = nullptr);

    QDateTime selectedWeekStart() const;
    int selectedDayIndex() const;
    bool isLoading() const;
    bool weekAnswered() const; // the selected week's load has answered, with entries or a failure
    qint64 now() const;
    bool hasEntries() const;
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
    void nowChanged();
    void dayTotalsChanged();
    void hasEntriesChanged();

private:
    void onStoreChanged(const TimeEntriesState& next, const TimeEntriesState& previous);
    QList<double> readDayTotals() const;

    TimeEntriesStore& m_store;
    // What the store derives, as last notified.
    QList<double> m_dayTotals;
    bool m_weekAnswered = false;
    Subscription m_subscription;
};

} // namespace velmora
