/*
 * Builds a request's method, body and ordered query through chained setters, then hands a copy of
 * itself to the client that created it. target joins the path and the form-encoded query pairs in
 * the order the steps added them.
 */
#include "RestRequest.h"

#include "FormEncoding.h"
#include "RestClient.h"

namespace velmora {

RestRequest::RestRequest(RestClient* client, QByteArray path) : m_client(client), m_path(std::move(path)) {}

RestRequest& RestRequest::setParameter(const QString& name, const QString& value)
{
    // A named parameter such as select replaces an earlier value in place and keeps its position
    // in the query.
    for (auto& parameter : m_query) {
        if (parameter.first == name) {
            parameter.second = value;
            return *this;
        }
    }
    m_query.append({name, value});
    return *this;
}

RestRequest& RestRequest::select(const QString& columns)
{
    // Only a select made after insert or update asks for the written rows back; a select made
    // first, while the method is still Get, sets no flag.
    if (m_method == Method::Post || m_method == Method::Patch)
        m_returnRepresentation = true;
    return setParameter(QStringLiteral("select"), removeWhitespaceOutsideQuotes(columns));
}

RestRequest& RestRequest::insert(OrderedJson record)
{
    m_method = Method::Post;
    m_body = std::move(record);
    return *this;
}

RestRequest& RestRequest::update(OrderedJson patch)
{
    m_method = Method::Patch;
    m_body = std::move(patch);
    return *this;
}

RestRequest& RestRequest::deleteRows()
{
    m_method = Method::Delete;
    // Delete sends no body, even after an earlier insert or update on the same request.
    m_body.reset();
    return *this;
}

RestRequest& RestRequest::addFilter(const QString& column, const char* op, const QString& value)
{
    // Filters always append, so gte and lte on the same column both stay; eq("userId", "7") adds
    // userId=eq.7.
    m_query.append({column, QLatin1String(op) + value});
    return *this;
}

RestRequest& RestRequest::eq(const QString& column, const QString& value)
{
    return addFilter(column, "eq.", value);
}

RestRequest& RestRequest::gte(const QString& column, const QString& value)
{
    return addFilter(column, "gte.", value);
}

RestRequest& RestRequest::lte(const QString& column, const QString& value)
{
    return addFilter(column, "lte.", value);
}

RestRequest& RestRequest::order(const QString& column, bool ascending)
{
    const QString key = column + (ascending ? QStringLiteral(".asc") : QStringLiteral(".desc"));
    // Later orders join the first one: order("date") then order("id", false) gives
    // order=date.asc,id.desc.
    for (auto& parameter : m_query) {
        if (parameter.first == QLatin1String("order")) {
            parameter.second += u',' + key;
            return *this;
        }
    }
    m_query.append({QStringLiteral("order"), key});
    return *this;
}

RestRequest& RestRequest::single()
{
    m_expectation = RestExpectation::Single;
    return *this;
}

RestRequest& RestRequest::maybeSingle()
{
    m_expectation = RestExpectation::MaybeSingle;
    return *this;
}

QByteArray RestRequest::target() const
{
    QByteArray target = m_path;
    for (qsizetype i = 0; i < m_query.size(); ++i) {
        // The first pair opens the query with '?' and each later pair follows '&'.
        target += i == 0 ? '?' : '&';
        target += formEncode(m_query[i].first) + '=' + formEncode(m_query[i].second);
    }
    return target;
}

QCoro::Task<RestResult> RestRequest::send() const
{
    // The client's send takes the request by value, so this builder may be reused or dropped once
    // the call is made.
    return m_client->send(*this);
}

} // namespace velmora
