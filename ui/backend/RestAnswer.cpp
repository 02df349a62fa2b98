/*
 * Turns an HTTP status and body into a RestResult. Success statuses go through readSuccess, which
 * parses the body and applies the MaybeSingle rule. Some 404 answers are recast as empty
 * successes, and any other status becomes a RestError built from a JSON object or from the raw
 * text.
 */
#include "RestAnswer.h"

#include "JsonText.h"

#include <QJsonArray>
#include <QJsonObject>

namespace velmora {

namespace {

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

RestError errorFromJson(const QJsonValue& body)
{
    RestError error;
    error.body = body;
    // A JSON body that is not an object keeps only the raw body, and its code and message stay
    // empty.
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        error.code = object.value(QLatin1String("code")).toString();
        error.message = object.value(QLatin1String("message")).toString();
        error.details = optionalText(object, QStringLiteral("details"));
        error.hint = optionalText(object, QStringLiteral("hint"));
    }
    return error;
}

RestError errorFromText(const QByteArray& body)
{
    RestError error;
    error.message = QString::fromUtf8(body);
    return error;
}

RestResult readSuccess(int status, const QString& statusText, const QByteArray& body,
                       RestExpectation expectation)
{
    RestResult result{.status = status, .statusText = statusText};
    // An empty body gives a result with neither data nor error.
    if (body.isEmpty())
        return result;
    std::optional<QJsonValue> data = parseJsonText(body);
    // A body that is not JSON becomes an error holding its text, and the 2xx status is kept.
    if (!data) {
        result.error = errorFromText(body);
        return result;
    }
    if (expectation == RestExpectation::MaybeSingle && data->isArray()) {
        const QJsonArray rows = data->toArray();
        // Two or more rows become an error with status 406. Zero rows give no data, and a single
        // row is unwrapped to its object.
        if (rows.size() > 1) {
            RestError error;
            error.code = QStringLiteral("PGRST116");
            error.message = QStringLiteral("JSON object requested, multiple (or no) rows returned");
            error.details = QStringLiteral("The result contains %1 rows").arg(rows.size());
            return RestResult{.error = error, .status = 406, .statusText = QStringLiteral("Not Acceptable")};
        }
        if (rows.isEmpty())
            return result;
        data = rows.first();
    }
    result.data = std::move(data);
    return result;
}

} // namespace

RestResult readRestAnswer(int status, const QString& statusText, const QByteArray& body,
                          RestExpectation expectation)
{
    if (status >= 200 && status <= 299)
        return readSuccess(status, statusText, body, expectation);

    // A 404 is not an error when its body is empty or a JSON array: it becomes a 204 with no data
    // or a 200 with an empty array.
    if (status == 404 && body.isEmpty())
        return RestResult{.status = 204, .statusText = QStringLiteral("No Content")};
    const std::optional<QJsonValue> parsed = parseJsonText(body);
    if (status == 404 && parsed && parsed->isArray())
        return RestResult{
            .data = QJsonValue(QJsonArray()), .status = 200, .statusText = QStringLiteral("OK")};

    RestResult result{.status = status, .statusText = statusText};
    result.error = parsed ? errorFromJson(*parsed) : errorFromText(body);
    return result;
}

RestResult transportFailureResult(const QString& kind, const QString& description, const QString& details)
{
    RestError error;
    // For example, kind "TimeoutError" with description "No answer" gives "TimeoutError: No
    // answer". Status 0 marks that no answer came.
    error.message =
        (kind.isEmpty() ? QStringLiteral("FetchError") : kind) + QStringLiteral(": ") + description;
    error.details = details;
    error.hint = QString();
    return RestResult{.error = error, .status = 0};
}

} // namespace velmora
