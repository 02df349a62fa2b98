#pragma once

#include "JsonText.h"
#include "RestAnswer.h"
#include "RestResult.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

class RestClient;

// One REST request, built in steps and then sent:
//   client.from("TimeEntry").select(columns).eq("userId", id).order("date").send()
// Query parameters keep the order in which the steps add them.
class RestRequest {
public:
    enum class Method { Get, Post, Patch, Delete };

    // Reads rows; after insert or update, returns the written rows with these columns instead.
    RestRequest& select(const QString& columns);
    RestRequest& insert(OrderedJson record);
    RestRequest& update(OrderedJson patch);
    // Removes the rows that the filters match ("delete" is a C++ keyword).
    RestRequest& deleteRows();

    RestRequest& eq(const QString& column, const QString& value);
    RestRequest& gte(const QString& column, const QString& value);
    RestRequest& lte(const QString& column, const QString& value);
    RestRequest& order(const QString& column, bool ascending = true);

    // The answer must be exactly one row, returned as an object.
    RestRequest& single();
    // The answer is at most one row: the object, or nothing.
    RestRequest& maybeSingle();

    // Sends the request; the result arrives when the last attempt has been answered or has failed.
    QCoro::Task<RestResult> send() const;

    Method method() const { return m_method; }
    // Path and encoded query relative to the REST base: "TimeEntry?select=id&date=gte.2026-12-14".
    QByteArray target() const;
    const std::optional<OrderedJson>& body() const { return m_body; }
    bool returnsRepresentation() const { return m_returnRepresentation; }
    RestExpectation expectation() const { return m_expectation; }

private:
    friend class RestClient;
    RestRequest(RestClient* client, QByteArray path);

    RestRequest& setParameter(const QString& name, const QString& value);
    RestRequest& addFilter(const QString& column, const char* op, const QString& value);

    RestClient* m_client;
    QByteArray m_path;
    QList<QPair<QString, QString>> m_query;
    Method m_method = Method::Get;
    std::optional<OrderedJson> m_body;
    bool m_returnRepresentation = false;
    RestExpectation m_expectation = RestExpectation::Any;
};

} // namespace velmora
