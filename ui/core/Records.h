#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The backend's rows as the UI holds them. Identifiers are opaque texts, only compared for equality.

struct Client {
    QString id;
    QString name;
    QString color; // a CSS colour value
    bool operator==(const Client&) const = default;
};

struct Task {
    QString id;
    QString name;
    bool operator==(const Task&) const = default;
};

struct Project {
    QString id;
    QString name;
    std::optional<QString> color; // empty or absent: the client's colour is used
    QString status;
    bool requireNote = false;
    Client client;
    QList<Task> tasks; // active tasks only, by sortOrder
    bool operator==(const Project&) const = default;
};

struct TimeEntry {
    QString id;
    QString userId;
    QString projectId;
    QString taskId;
    QString date; // date key, "yyyy-MM-dd"
    double hours = 0;
    std::optional<QString> description;
    bool isBillable = false;
    QString createdAt;
    std::optional<QString> timerStartedAt; // set while the entry's timer runs
    Project project;
    Task task;
    bool operator==(const TimeEntry&) const = default;

    bool isRunning() const { return timerStartedAt.has_value(); }
};

// A row returned by a timer function: every column as received, with hours and timer start read out.
struct TimerRow {
    QString id;
    double hours = 0;
    std::optional<QString> timerStartedAt;
    QJsonObject columns;
    bool operator==(const TimerRow&) const = default;
};

struct User {
    QString id;
    QString name;
    QString email;
    bool operator==(const User&) const = default;
};

inline const QString kDecimalFormat = QStringLiteral("decimal");
inline const QString kHoursMinutesFormat = QStringLiteral("hours_minutes");

struct AppSettings {
    QString timeFormat = kDecimalFormat; // any text may arrive; see the duration formatters
    bool operator==(const AppSettings&) const = default;
};

} // namespace velmora
