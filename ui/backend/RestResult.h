#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmora {

// A failed request: the backend's error object, or what the client made of a bad answer or no answer.
struct RestError {
    QString code; // a database or interface code ("23514", "PGRST116"); empty when no answer came
    QString message;
    std::optional<QString> details;
    std::optional<QString> hint;
    // The error as the backend sent it, when its body was JSON (it need not be an error object).
    QJsonValue body = QJsonValue(QJsonValue::Undefined);
};

// The outcome of one request. A request never throws: every failure is a result with `error` set.
struct RestResult {
    std::optional<QJsonValue> data; // rows, one row, any other JSON answer, or nothing
    std::optional<RestError> error;
    int status = 0;     // 0 when no answer came
    QString statusText; // empty when no answer came

    bool ok() const { return !error.has_value(); }
};

} // namespace velmora
