#pragma once

#include "devstack/gateway/Catalog.h"
#include "devstack/gateway/Database.h"
#include "devstack/gateway/RestErrors.h"
#include "devstack/gateway/SelectParser.h"

#include <exception>
#include <string>
#include <vector>

namespace velmora::standin {

// A request the REST interface refuses before any SQL runs.
struct RestFailure : std::exception {
    explicit RestFailure(RestError refusal) : error(std::move(refusal)) {}
    const char* what() const noexcept override { return error.message.c_str(); }
    RestError error;
};

struct Filter {
    std::string column;
    std::string op; // eq, neq, gt, gte, lt, lte, like, ilike, is
    std::string value;
};

struct OrderTerm {
    std::string column;
    bool descending = false;
    std::string nulls; // "", "first" or "last"
};

// Parses "op.value" of a filter parameter; throws RestFailure (PGRST100).
Filter parseFilter(const std::string& column, const std::string& text);
// Parses "col.asc,col2.desc.nullslast"; throws RestFailure (PGRST100).
std::vector<OrderTerm> parseOrder(const std::string& text);

std::string quoteIdentifier(const std::string& name);

// Builds the SQL of REST requests. Every name is checked against the catalog before it is quoted into
// the statement, and every value is appended to the parameters: nothing a request sends becomes SQL text.
class SqlBuilder {
public:
    SqlBuilder(const Catalog& catalog, SqlParams& params) : catalog_(catalog), params_(params) {}

    // One row of (JSON array of the rows, number of rows, the only row's JSON when there is exactly one),
    // reading `source` (a table or a CTE holding the table's rows) as t0.
    std::string answerQuery(const TableInfo& table, const std::string& source,
                            const std::vector<SelectItem>& select, const std::vector<Filter>& filters,
                            const std::vector<OrderTerm>& order);
    std::string whereClause(const TableInfo& table, const std::string& alias,
                            const std::vector<Filter>& filters);
    // Appends the body as a parameter; returns "json_populate_record(NULL::table, $n::json)".
    std::string bodyRecord(const TableInfo& table, const std::string& bodyJson);
    void checkColumn(const TableInfo& table, const std::string& column) const;
    static std::string tableName(const TableInfo& table);

private:
    std::string rowJson(const TableInfo& table, const std::string& alias,
                        const std::vector<SelectItem>& select);
    std::string embed(const TableInfo& table, const std::string& alias, const SelectItem& item);
    std::string nextAlias();
    std::string parameter(std::string value);

    const Catalog& catalog_;
    SqlParams& params_;
    int aliasCount_ = 0;
};

} // namespace velmora::standin
