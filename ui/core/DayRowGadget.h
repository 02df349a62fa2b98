/*
 * Wraps a DayRow as a Qt gadget so QML can read its fields and a few derived facts as properties.
 * Each gadget is a fixed value: every property is CONSTANT, and a changed row is shown by building
 * a new gadget. Optional strings surface as empty strings, with separate flags telling whether a
 * note or a running timer exists.
 */
#pragma once

#include "DayRow.h"

#include <QColor>
#include <QMetaType>
#include <QObject>
#include <QVariantList>

namespace velmora {

// A day row as QML reads it.
class DayRowGadget {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString projectId READ projectId CONSTANT)
    Q_PROPERTY(QString taskId READ taskId CONSTANT)
    Q_PROPERTY(QString date READ date CONSTANT)
    Q_PROPERTY(double hours READ hours CONSTANT)
    Q_PROPERTY(QString description READ description CONSTANT)
    Q_PROPERTY(bool hasDescription READ hasDescription CONSTANT)
    Q_PROPERTY(QString timerStartedAt READ timerStartedAt CONSTANT)
    Q_PROPERTY(bool running READ running CONSTANT)
    Q_PROPERTY(bool pending READ pending CONSTANT)
    Q_PROPERTY(QString projectName READ projectName CONSTANT)
    Q_PROPERTY(QString taskName READ taskName CONSTANT)
    Q_PROPERTY(QString clientName READ clientName CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(bool requireNote READ requireNote CONSTANT)
    Q_PROPERTY(bool needsNote READ needsNote CONSTANT)
public:
    // QMetaType needs a default constructor to hold the gadget in a QVariant, as toVariantList
    // does.
    DayRowGadget() = default;
    explicit DayRowGadget(DayRow row) : m_row(std::move(row)) {}

    const DayRow& row() const { return m_row; }

    QString id() const { return m_row.id; }
    QString projectId() const { return m_row.projectId; }
    QString taskId() const { return m_row.taskId; }
    QString date() const { return m_row.date; }
    double hours() const { return m_row.hours; }
    // An absent note and an empty note both read as an empty string; hasDescription also treats
    // text of only white space as no note.
    QString description() const { return m_row.description.value_or(QString()); }
    bool hasDescription() const { return hasNote(m_row.description); }
    QString timerStartedAt() const { return m_row.timerStartedAt.value_or(QString()); }
    // A timer counts as running whenever a start time is recorded, whatever its text.
    bool running() const { return m_row.timerStartedAt.has_value(); }
    // Pending rows are told apart only by the prefix on their id.
    bool pending() const { return isPendingRow(m_row.id); }
    QString projectName() const { return m_row.project.name; }
    QString taskName() const { return m_row.task.name; }
    QString clientName() const { return m_row.project.client.name; }
    QColor color() const;
    bool requireNote() const { return m_row.project.requireNote; }
    bool needsNote() const;

    // Compares the whole wrapped row, its project and task included.
    bool operator==(const DayRowGadget&) const = default;

private:
    DayRow m_row;
};

QVariantList toVariantList(const QList<DayRow>& rows);

} // namespace velmora
