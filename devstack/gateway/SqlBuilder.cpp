/*
 * Turns parsed query parameters into PostgreSQL text. parseFilter and parseOrder read the filter
 * and order parameters, and SqlBuilder assembles one statement that returns the answer as JSON.
 * Values go into params_ and appear as numbered placeholders, names are double-quoted and checked
 * against the catalog, and each table reference gets a fresh alias t0, t1 and so on. rowJson
 * builds each row's object and calls embed for related tables, and embed calls rowJson again, so
 * nested embeds become nested subqueries. Errors are thrown as RestFailure with status 400.
 */
#include "devstack/gateway/SqlBuilder.h"

#include <array>
#include <map>

namespace velmora::standin {
namespace {

RestFailure parseFailure(const std::string& message)
{
    return RestFailure({400, "PGRST100", message, std::nullopt, std::nullopt});
}

const std::map<std::string, std::string>& comparisonOperators()
{
    static const std::map<std::string, std::string> operators{
        {"eq", "="}, {"neq", "<>"}, {"gt", ">"},      {"gte", ">="},
        {"lt", "<"}, {"lte", "<="}, {"like", "LIKE"}, {"ilike", "ILIKE"}};
    return operators;
}

// Keeps empty parts: "a,,b" gives a, an empty part and b, and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

} // namespace

Filter parseFilter(const std::string& column, const std::string& text)
{
    // Splits at the first dot only, so the value may hold dots: "like.a.b" gives operator like and
    // value a.b.
    const auto dot = text.find('.');
    if (dot == std::string::npos)
        throw parseFailure("failed to parse filter (" + text + ") on column " + column);
    Filter filter{column, text.substr(0, dot), text.substr(dot + 1)};
    // is takes only these three words, which whereClause later maps to fixed SQL without a
    // parameter.
    if (filter.op == "is") {
        if (filter.value != "null" && filter.value != "true" && filter.value != "false")
            throw parseFailure("failed to parse filter (" + text + "): is takes null, true or false");
        return filter;
    }
    if (comparisonOperators().count(filter.op) == 0)
        throw parseFailure("failed to parse filter (" + text + "): unknown operator " + filter.op);
    return filter;
}

std::vector<OrderTerm> parseOrder(const std::string& text)
{
    std::vector<OrderTerm> terms;
    // For example "name,created_at.desc.nullslast" gives name ascending and created_at descending
    // with nulls last. An empty text, an empty column or a fourth piece fails.
    for (const std::string& part : split(text, ',')) {
        const std::vector<std::string> pieces = split(part, '.');
        if (pieces.front().empty() || pieces.size() > 3)
            throw parseFailure("failed to parse order (" + text + ")");
        OrderTerm term{pieces.front(), false, ""};
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            // Later words override earlier ones, so "a.asc.desc" sorts descending.
            if (pieces[i] == "asc" || pieces[i] == "desc")
                term.descending = pieces[i] == "desc";
            else if (pieces[i] == "nullsfirst" || pieces[i] == "nullslast")
                term.nulls = pieces[i] == "nullsfirst" ? "first" : "last";
            else
                throw parseFailure("failed to parse order (" + text + ")");
        }
        terms.push_back(term);
    }
    return terms;
}

std::string quoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        // NUL cannot appear in a PostgreSQL identifier, so it is refused rather than quoted.
        if (c == '\0')
            throw parseFailure("names cannot contain NUL");
        quoted += c;
        // Doubling embedded quotes keeps the name one identifier: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

std::string SqlBuilder::tableName(const TableInfo& table)
{
    // Every table is addressed in schema public.
    return "\"public\"." + quoteIdentifier(table.name);
}

void SqlBuilder::checkColumn(const TableInfo& table, const std::string& column) const
{
    if (!table.hasColumn(column))
        throw RestFailure({400, "42703", "column " + table.name + "." + column + " does not exist",
                           std::nullopt, std::nullopt});
}

std::string SqlBuilder::nextAlias()
{
    // Aliases count up for the builder's lifetime, so nested embeds never reuse an outer alias.
    return std::string("t").append(std::to_string(aliasCount_++));
}

std::string SqlBuilder::parameter(std::string value)
{
    params_.emplace_back(std::move(value));
    // The placeholder number is the value's place in params_, so the first value is $1 and params_
    // must be bound in this order.
    return std::string("$").append(std::to_string(params_.size()));
}

std::string SqlBuilder::rowJson(const TableInfo& table, const std::string& alias,
                                const std::vector<SelectItem>& select)
{
    std::string columns;
    // Each expression is keyed by the given name, which becomes the property name in row_to_json's
    // output.
    const auto add = [&columns](const std::string& expression, const std::string& key) {
        if (!columns.empty())
            columns += ", ";
        columns += expression + " AS " + quoteIdentifier(key);
    };
    for (const SelectItem& item : select) {
        switch (item.kind) {
        case SelectItem::Kind::Star:
            // Star expands to the catalog's columns in catalog order, with no checkColumn.
            for (const std::string& column : table.columns)
                add(alias + "." + quoteIdentifier(column), column);
            break;
        case SelectItem::Kind::Column:
            checkColumn(table, item.name);
            add(alias + "." + quoteIdentifier(item.name), item.alias);
            break;
        case SelectItem::Kind::Embed:
            add(embed(table, alias, item), item.alias);
            break;
        }
    }
    // row_to_json over a one-row subquery gives one JSON object whose keys are the aliases above.
    return "(SELECT row_to_json(r) FROM (SELECT " + columns + ") r)";
}

std::string SqlBuilder::embed(const TableInfo& table, const std::string& alias, const SelectItem& item)
{
    const TableInfo* related = catalog_.table(item.name);
    const ForeignKeyInfo* key = nullptr;
    if (related != nullptr) {
        // A hint picks the constraint by name. Without one, the relationship must be the only key
        // the catalog returns for the two tables, so none or several both end in PGRST200.
        if (!item.hint.empty()) {
            key = catalog_.foreignKey(item.hint, table.name, related->name);
        } else {
            const auto keys = catalog_.foreignKeys(table.name, related->name);
            if (keys.size() == 1)
                key = keys.front();
        }
    }
    if (key == nullptr) {
        throw RestFailure({400, "PGRST200",
                           "Could not find a relationship between '" + table.name + "' and '" + item.name +
                               "' in the schema cache",
                           "Searched for a foreign key relationship between '" + table.name + "' and '" +
                               item.name +
                               (item.hint.empty() ? "'" : "' using the hint '" + item.hint + "'") +
                               " in the schema 'public', but no matches were found.",
                           std::nullopt});
    }
    const std::string relatedAlias = nextAlias();
    // An embed with empty parentheses selects all columns of the related table.
    const std::vector<SelectItem> children =
        item.children.empty() ? std::vector<SelectItem>{SelectItem{SelectItem::Kind::Star, {}, {}, {}, {}}}
                              : item.children;
    // toOne holds when the key belongs to the current table and points at the related one. For
    // posts.author_id referencing users.id, embedding users in posts gives t1."id" =
    // t0."author_id" and one object. Embedding posts in users gives t1."author_id" = t0."id" and
    // an array.
    const bool toOne = key->table == table.name && key->referencedTable == related->name;
    std::string condition;
    for (std::size_t i = 0; i < key->columns.size(); ++i) {
        if (!condition.empty())
            condition += " AND ";
        const std::string& own = toOne ? key->columns[i] : key->referencedColumns[i];
        const std::string& other = toOne ? key->referencedColumns[i] : key->columns[i];
        condition += relatedAlias + "." + quoteIdentifier(other) + " = " + alias + "." + quoteIdentifier(own);
    }
    const std::string row = rowJson(*related, relatedAlias, children);
    const std::string from = " FROM " + tableName(*related) + " " + relatedAlias + " WHERE " + condition;
    // LIMIT 1 makes the embed one object, or null when nothing matches.
    if (toOne)
        return "(SELECT " + row + from + " LIMIT 1)";
    // COALESCE turns no related rows into an empty array instead of null.
    return "COALESCE((SELECT json_agg(" + row + ")" + from + "), '[]'::json)";
}

std::string SqlBuilder::whereClause(const TableInfo& table, const std::string& alias,
                                    const std::vector<Filter>& filters)
{
    std::string where;
    for (const Filter& filter : filters) {
        checkColumn(table, filter.column);
        where += where.empty() ? " WHERE " : " AND ";
        const std::string column = alias + "." + quoteIdentifier(filter.column);
        if (filter.op == "is") {
            static const std::map<std::string, std::string> tests{
                {"null", "IS NULL"}, {"true", "IS TRUE"}, {"false", "IS FALSE"}};
            where += column + " " + tests.at(filter.value);
            continue;
        }
        std::string value = filter.value;
        // In like and ilike patterns * stands for %, so "*ann*" becomes "%ann%".
        if (filter.op == "like" || filter.op == "ilike") {
            for (char& c : value) {
                if (c == '*')
                    c = '%';
            }
        }
        // The parameter's type is inferred from the column.
        where += column + " " + comparisonOperators().at(filter.op) + " " + parameter(value);
    }
    return where;
}

std::string SqlBuilder::bodyRecord(const TableInfo& table, const std::string& bodyJson)
{
    // json_populate_record with a typed NULL reads the body JSON into a row of the table's type;
    // keys that match no column are ignored and missing ones become null.
    return "json_populate_record(NULL::" + tableName(table) + ", " + parameter(bodyJson) + "::json)";
}

std::string SqlBuilder::answerQuery(const TableInfo& table, const std::string& source,
                                    const std::vector<SelectItem>& select, const std::vector<Filter>& filters,
                                    const std::vector<OrderTerm>& order)
{
    const std::string alias = nextAlias();
    std::string orderBy;
    for (const OrderTerm& term : order) {
        // Order columns are checked, so an unknown name fails with a column error before any SQL
        // runs.
        checkColumn(table, term.column);
        orderBy += orderBy.empty() ? "ORDER BY " : ", ";
        orderBy += alias + "." + quoteIdentifier(term.column) + (term.descending ? " DESC" : " ASC");
        if (!term.nulls.empty())
            orderBy += term.nulls == "first" ? " NULLS FIRST" : " NULLS LAST";
    }
    const std::string row = rowJson(table, alias, select);
    const std::string where = whereClause(table, alias, filters);
    // Returns one row: the JSON array of all matching rows, the row count, and the single row's
    // text only when exactly one row matched. row_number records the requested order before
    // aggregation, and json_agg sorts by it. With no order terms the window is empty and the order
    // is whatever the scan yields.
    return "SELECT coalesce(json_agg(s.j ORDER BY s.n), '[]'::json)::text, count(*), "
           "CASE WHEN count(*) = 1 THEN min(s.j::text) END FROM (SELECT " +
           row + " AS j, row_number() OVER (" + orderBy + ") AS n FROM " + source + " " + alias + where +
           ") s";
}

} // namespace velmora::standin
