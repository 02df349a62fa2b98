#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace velmora::testing {

inline QDate mondayOf(QDate day)
{
    return day.addDays(1 - day.dayOfWeek());
}

// Three-letter English month and day without a leading zero, as the week header shows them.
inline QString weekLabel(QDate monday)
{
    const QLocale english(QLocale::English);
    const QDate sunday = monday.addDays(6);
    const QString start = english.toString(monday, QStringLiteral("MMM d"));
    return monday.month() == sunday.month()
               ? start + QStringLiteral(" - ") + QString::number(sunday.day())
               : start + QStringLiteral(" - ") + english.toString(sunday, QStringLiteral("MMM d"));
}

// The accessible name of a day's button in the day strip: "Mon 14".
inline QString dayButtonName(QDate day)
{
    return QLocale(QLocale::English).toString(day, QStringLiteral("ddd")) + QLatin1Char(' ') +
           QString::number(day.day());
}

} // namespace velmora::testing
