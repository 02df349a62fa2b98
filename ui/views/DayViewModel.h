#pragma once

#include "DayRowsModel.h"
#include "ui/core/DayRow.h"
#include "ui/core/Records.h"
#include "ui/core/TimeEntriesState.h"
#include "ui/foundation/Clock.h"
#include "ui/foundation/Subscription.h"

#include <QDate>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class TimeEntriesStore;
class ProjectsStore;
class SettingsStore;

// What the day view does with each gesture, and the state of its overlays: the picker, the note dialog
// and the delete confirmation. The stores do the work and record failures; nothing here waits for them.
class DayViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Passed in by the composition root.")
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY pickerOpenChanged)
    Q_PROPERTY(bool noteOpen READ noteOpen NOTIFY noteOpenChanged)
    Q_PROPERTY(QString noteTitle READ noteTitle NOTIFY noteTitleChanged)
    Q_PROPERTY(QVariant noteValue READ noteValue NOTIFY noteValueChanged)
    Q_PROPERTY(bool noteRequired READ noteRequired NOTIFY noteRequiredChanged)
    Q_PROPERTY(bool confirmOpen READ confirmOpen NOTIFY confirmOpenChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmTitleChanged)
    Q_PROPERTY(QString confirmMessage READ confirmMessage NOTIFY confirmMessageChanged)
    Q_PROPERTY(int todayIndex READ todayIndex NOTIFY todayIndexChanged)
    Q_PROPERTY(bool selectedIsToday READ selectedIsToday NOTIFY selectedIsTodayChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    // A tick of the clock notifies only the total, and only when it grew.
    Q_PROPERTY(double dayTotal READ dayTotal NOTIFY dayTotalChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
public:
    DayViewModel(TimeEntriesStore& entries, const ProjectsStore& projects, const SettingsStore& settings,
                 Clock& clock, QObject* parent = nullptr);
    ~DayViewModel() override;

    bool pickerOpen() const { return m_pickerOpen; }
    bool noteOpen() const { return m_noteRow.has_value() || m_newTimerChoice.has_value(); }
    QString noteTitle() const;
    QVariant noteValue() const; // text, or null
    bool noteRequired() const;
    bool confirmOpen() const { return m_pendingDelete.has_value(); }
    QString confirmTitle() const;
    QString confirmMessage() const;
    // Index of today in the selected week, or -1 when the week does not hold it.
    int todayIndex() const;
    bool selectedIsToday() const;
    // The selected day's rows: saved entries, then unsaved rows.
    QAbstractItemModel* rows() { return &m_rows; }
    double dayTotal() const;
    // The store's last failure when it concerns the selected day or the whole week; empty otherwise.
    QString errorText() const;

    Q_INVOKABLE void openPicker();
    Q_INVOKABLE void closePicker();
    // The picker's outcome: on today a new timer (asking for the note first when the project needs
    // one), on another day an unsaved row.
    Q_INVOKABLE void choose(const QString& projectId, const QString& taskId);

    Q_INVOKABLE void changeHours(const QString& rowId, double hours);
    Q_INVOKABLE void requestDelete(const QString& rowId);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void closeConfirm();
    Q_INVOKABLE void openNote(const QString& rowId);
    // The note dialog's save: trimmed text, or null for no note.
    Q_INVOKABLE void saveNote(const QVariant& note);
    Q_INVOKABLE void closeNote();
    Q_INVOKABLE void startTimer(const QString& rowId);
    Q_INVOKABLE void stopTimer();

    // Texts of the rows.
    Q_INVOKABLE QString dayOfMonth(const QDate& weekStart, int dayIndex) const;
    Q_INVOKABLE QString rowLabel(const QString& projectName, const QString& taskName) const;
    Q_INVOKABLE QString noteButtonName(const QVariant& note) const;
    Q_INVOKABLE QString noteTooltip(const QVariant& note) const;
    Q_INVOKABLE QString removeButtonName(const QString& projectName, const QString& taskName) const;

signals:
    void pickerOpenChanged();
    void noteOpenChanged();
    void noteTitleChanged();
    void noteValueChanged();
    void noteRequiredChanged();
    void confirmOpenChanged();
    void confirmTitleChanged();
    void confirmMessageChanged();
    void todayIndexChanged();
    void selectedIsTodayChanged();
    void dayTotalChanged();
    void errorTextChanged();

private:
    struct TimerChoice {
        Project project;
        Task task;
    };
    struct PendingDelete {
        DayRow row;
        QString question;
    };
    // What QML reads, as last notified.
    struct Shown {
        bool pickerOpen = false;
        bool noteOpen = false;
        QString noteTitle;
        QVariant noteValue;
        bool noteRequired = false;
        bool confirmOpen = false;
        QString confirmTitle;
        QString confirmMessage;
        int todayIndex = -1;
        bool selectedIsToday = false;
        QString errorText;
    };

    // Notifies each property whose value changed since the last time.
    void publish();

    void onEntriesChanged(const TimeEntriesState& next, const TimeEntriesState& previous);
    std::optional<DayRow> rowOfSelectedDay(const QString& rowId) const;
    QString selectedDateKey() const;
    void savePendingRow(const DayRow& row, double hours, const std::optional<QString>& note);

    TimeEntriesStore& m_entries;
    const ProjectsStore& m_projects;
    const SettingsStore& m_settings;
    Clock& m_clock;
    DayRowsModel m_rows;
    double m_dayTotal = 0;
    Shown m_shown;
    Subscription m_subscription;

    bool m_pickerOpen = false;
    std::optional<DayRow> m_noteRow;
    std::optional<TimerChoice> m_newTimerChoice;
    std::optional<PendingDelete> m_pendingDelete;
};

} // namespace velmora
