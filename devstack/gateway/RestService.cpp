/*
 * Serves a PostgREST-style interface over the database. Table requests become one SQL statement
 * and rpc requests become one function call, each run in a transaction under the caller's role.
 * handle wraps every request: it checks the profile header, authenticates the bearer token, runs
 * the work, and turns RestFailure, SelectSyntaxError and PgError into JSON error answers. The
 * catalog is cached as a shared const pointer under a mutex and reloaded when a name is missing
 * from it.
 */
#include "devstack/gateway/RestService.h"

#include "devstack/gateway/Crypto.h"
#include "devstack/gateway/HttpHelpers.h"
#include "devstack/gateway/JsonBody.h"
#include "devstack/gateway/Jwt.h"
#include "devstack/gateway/RestErrors.h"
#include "devstack/gateway/SqlBuilder.h"

#include <nlohmann/json.hpp>

#include <set>

namespace velmora::standin {
namespace {

// These are the type OIDs for json, jsonb and void, compared with a function's return type to
// choose how rpc reads its result.
constexpr Oid jsonOid = 114;
constexpr Oid jsonbOid = 3802;
constexpr Oid voidOid = 2278;
constexpr const char* jsonType = "application/json; charset=utf-8";
// When this media type appears anywhere in Accept, a single object is wanted instead of an array;
// a substring match also accepts added parameters.
constexpr const char* objectType = "application/vnd.pgrst.object+json";

RestError jwtError(const std::string& message)
{
    return {401, "PGRST301", message, std::nullopt, std::nullopt};
}

void checkProfile(const httplib::Request& request)
{
    // Reads name the schema in Accept-Profile and writes in Content-Profile. A missing header
    // passes, and any value other than "public" fails with 406.
    const bool reading = request.method == "GET" || request.method == "HEAD";
    const char* header = reading ? "Accept-Profile" : "Content-Profile";
    if (request.has_header(header) && request.get_header_value(header) != "public")
        throw RestFailure(
            {406, "PGRST106", "The schema must be one of the following: public", std::nullopt, std::nullopt});
}

bool wantsObject(const httplib::Request& request)
{
    return request.get_header_value("Accept").find(objectType) != std::string::npos;
}

bool wantsRepresentation(const httplib::Request& request)
{
    // Every Prefer header is searched, so return=representation counts even when it is sent in a
    // second header.
    for (std::size_t i = 0; i < request.get_header_value_count("Prefer"); ++i) {
        if (request.get_header_value("Prefer", i).find("return=representation") != std::string::npos)
            return true;
    }
    return false;
}

RestError notOneRow(long long rows)
{
    return {406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
            std::string("The result contains ").append(std::to_string(rows)).append(" rows"), std::nullopt};
}

nlohmann::json parseBody(const httplib::Request& request)
{
    if (nestsDeeperThan(request.body, maxJsonNesting))
        throw RestFailure(
            {400, "PGRST102", "Empty or invalid json",
             "The body nests arrays and objects deeper than " + std::to_string(maxJsonNesting) + " levels.",
             std::nullopt});
    // An empty body reads as {}, so a POST with no body inserts defaults while a PATCH fails for
    // having no columns. Arrays, scalars and unparseable text are all refused.
    const auto body = parseJsonBody(request.body.empty() ? std::string("{}") : request.body);
    if (!body.is_object())
        throw RestFailure({400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
    return body;
}

// The text form PostgreSQL reads for an argument of the function's declared type.
std::optional<std::string> argumentText(const nlohmann::json& value)
{
    // JSON null becomes an SQL NULL parameter. A string is passed without its quotes, and anything
    // else as its JSON text: 5 gives "5".
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

// The three columns readAnswer takes from row 0: the rows as JSON array text, their count, and the
// single-row text, which may be NULL.
struct Answer {
    std::string array;
    long long rows = 0;
    std::optional<std::string> only;
};

Answer readAnswer(const PgResult& result)
{
    return {result.text(0, 0), std::stoll(result.text(0, 1)), result.optionalText(0, 2)};
}

// The INSERT, UPDATE or DELETE of a write request, on the table aliased "target".
std::string changeStatement(const httplib::Request& request, const TableInfo& table, SqlBuilder& builder,
                            const std::vector<Filter>& filters)
{
    const std::string target = SqlBuilder::tableName(table) + " AS target";
    if (request.method == "POST" || request.method == "PATCH") {
        const nlohmann::json body = parseBody(request);
        std::string columns;
        std::string values;
        for (const auto& item : body.items()) {
            // Every body key must be a column of the table. The check runs before any SQL is
            // built, so an unknown name fails with PGRST204.
            if (!table.hasColumn(item.key()))
                throw RestFailure({400, "PGRST204",
                                   "Could not find the '" + item.key() + "' column of '" + table.name +
                                       "' in the schema cache",
                                   std::nullopt, std::nullopt});
            const std::string column = quoteIdentifier(item.key());
            columns += (columns.empty() ? "" : ", ") + column;
            // With body keys a and b (names quoted), POST selects r.a, r.b, while PATCH sets a =
            // r.a, b = r.b.
            values += (values.empty() ? "" : ", ") +
                      (request.method == "POST" ? "r." + column : column + " = r." + column);
        }
        if (columns.empty()) {
            if (request.method == "PATCH")
                throw RestFailure({400, "PGRST102", "Empty or invalid json", std::nullopt, std::nullopt});
            return "INSERT INTO " + target + " DEFAULT VALUES";
        }
        // Values come from the record built from the body's JSON text, aliased r. Only the
        // checked, quoted column names are written into the statement.
        const std::string record = builder.bodyRecord(table, body.dump());
        if (request.method == "POST")
            return "INSERT INTO " + target + " (" + columns + ") SELECT " + values + " FROM " + record + " r";
        return "UPDATE " + target + " SET " + values + " FROM " + record + " r" +
               builder.whereClause(table, "target", filters);
    }
    // Filters restrict UPDATE and DELETE; a POST ignores them.
    return "DELETE FROM " + target + builder.whereClause(table, "target", filters);
}

} // namespace

RestService::RestService(ConnectionPool& pool, const Config& config) : pool_(pool), config_(config) {}

// The lock is released before reloadCatalog, which queries the database.
std::shared_ptr<const Catalog> RestService::catalog()
{
    {
        std::lock_guard lock(catalogMutex_);
        if (catalog_)
            return catalog_;
    }
    return reloadCatalog();
}

std::shared_ptr<const Catalog> RestService::reloadCatalog()
{
    auto connection = pool_.acquire();
    // Loading happens outside the lock, so concurrent reloads may both query, and the last one to
    // finish is kept. Holders of an older pointer keep that catalog alive.
    auto loaded = std::make_shared<const Catalog>(Catalog::load(*connection));
    std::lock_guard lock(catalogMutex_);
    catalog_ = loaded;
    return loaded;
}

// catalog is taken by reference. After a reload the caller's pointer is switched to the new
// catalog, which keeps the returned TableInfo alive while the caller holds it.
const TableInfo& RestService::findTable(std::shared_ptr<const Catalog>& catalog, const std::string& name)
{
    if (const TableInfo* table = catalog->table(name))
        return *table;
    catalog = reloadCatalog();
    if (const TableInfo* table = catalog->table(name))
        return *table;
    throw RestFailure({400, "PGRST205", "Could not find the table 'public." + name + "' in the schema cache",
                       std::nullopt, std::nullopt});
}

RestService::Caller RestService::authenticate(const httplib::Request& request) const
{
    const auto token = bearerToken(request);
    // The publishable key in place of a token, or no token at all, is the anonymous role.
    if (!token || constantTimeEquals(*token, config_.publishableKey))
        return {false, R"({"role":"anon"})"};
    const JwtCheck check = verifyJwt(*token, config_.jwtSecret, unixSeconds());
    // Expired, malformed and badly signed tokens all answer 401 PGRST301, each with its own
    // message.
    if (check.status == JwtStatus::Expired)
        throw RestFailure(jwtError("JWT expired"));
    if (check.status != JwtStatus::Valid)
        throw RestFailure(jwtError("JWT could not be decoded or its signature is invalid"));
    // A token without a role claim is treated as anon. signedIn, which picks the role runAs sets,
    // is true only for authenticated, and the full claims go along as JSON text.
    const std::string role = check.claims.value("role", "anon");
    if (role != "anon" && role != "authenticated")
        throw RestFailure(jwtError("JWT role is not allowed here"));
    return {role == "authenticated", check.claims.dump()};
}

void RestService::runAs(const Caller& caller, const std::function<bool(PgConnection&)>& work)
{
    auto connection = pool_.acquire();
    Transaction transaction(*connection);
    // Both settings end with the transaction; setting "role" is SET LOCAL ROLE, in the same round trip.
    connection->exec("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
                     {caller.signedIn ? "authenticated" : "anon", caller.claims});
    // Commit is reached only when work returns true. A false return, as for an object request with
    // the wrong row count, or an exception leaves the transaction uncommitted.
    if (work(*connection))
        transaction.commit();
}

void RestService::handle(const httplib::Request& request, httplib::Response& response,
                         const std::function<void(Caller&)>& work)
{
    // Declared outside the try so the PgError handler can use signedIn to choose between 401 and
    // 403.
    Caller caller;
    try {
        checkProfile(request);
        caller = authenticate(request);
        work(caller);
    } catch (const RestFailure& failure) {
        if (failure.error.status == 401)
            response.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        sendRestError(response, failure.error);
    } catch (const SelectSyntaxError& error) {
        sendRestError(response, {400, "PGRST100", error.what(), std::nullopt, std::nullopt});
    } catch (const PgError& error) {
        sendRestError(response, restErrorFromPg(error, caller.signedIn));
    }
}

void RestService::table(const httplib::Request& request, httplib::Response& response, const std::string& name)
{
    handle(request, response, [&](Caller& caller) {
        auto catalog = this->catalog();
        const TableInfo& table = findTable(catalog, name);
        std::vector<SelectItem> select = parseSelect(request.get_param_value("select"));
        std::vector<Filter> filters;
        std::vector<OrderTerm> order;
        // Every parameter except select and order becomes a filter. If order repeats, the last one
        // iterated wins.
        for (const auto& [key, value] : request.params) {
            if (key == "select")
                continue;
            if (key == "order")
                order = parseOrder(value);
            else
                filters.push_back(parseFilter(key, value));
        }
        const bool object = wantsObject(request);
        // GET always returns rows. Writes return them only when Prefer asks; an object request
        // also reads them back for the row check.
        const bool representation = request.method == "GET" || wantsRepresentation(request);

        SqlParams params;
        SqlBuilder builder(*catalog, params);
        std::string statement;
        if (request.method == "GET") {
            statement = builder.answerQuery(table, SqlBuilder::tableName(table), select, filters, order);
        } else {
            const std::string change = changeStatement(request, table, builder, filters);
            if (representation || object) {
                // On writes, order terms are only checked as columns. The read-back query over the
                // RETURNING rows takes no filters and no order.
                for (const auto& term : order)
                    builder.checkColumn(table, term.column);
                statement = "WITH written AS (" + change + " RETURNING target.*) " +
                            builder.answerQuery(table, "written", select, {}, {});
            } else {
                statement = change;
            }
        }

        runAs(caller, [&](PgConnection& connection) {
            // For a plain write only the affected row count is read, and no body is produced.
            const PgResult result = connection.exec(statement, params);
            Answer answer;
            if (representation || object)
                answer = readAnswer(result);
            else
                answer.rows = result.affectedRows();
            // For example, a PATCH matching three rows with the object Accept answers 406 "The
            // result contains 3 rows", and the update is not committed.
            if (object && answer.rows != 1) {
                sendRestError(response, notOneRow(answer.rows));
                return false;
            }
            const int success = request.method == "POST" ? 201 : 200;
            // An object request without return=representation still passes the one-row check
            // above, but answers with no body.
            if (!representation) {
                response.status = request.method == "POST" ? 201 : 204;
            } else if (object) {
                response.status = success;
                response.set_content(*answer.only, std::string(objectType) + "; charset=utf-8");
            } else {
                response.status = success;
                response.set_content(answer.array, jsonType);
            }
            if (request.method == "GET")
                response.set_header(
                    "Content-Range",
                    answer.rows == 0
                        ? std::string("*/*")
                        : std::string("0-").append(std::to_string(answer.rows - 1)).append("/*"));
            return true;
        });
    });
}

void RestService::rpc(const httplib::Request& request, httplib::Response& response, const std::string& name)
{
    handle(request, response, [&](Caller& caller) {
        const nlohmann::json body = parseBody(request);
        std::set<std::string> argumentNames;
        for (const auto& item : body.items())
            argumentNames.insert(item.key());
        auto catalog = this->catalog();
        // The body's keys name the arguments; a function is looked up by name and argument set,
        // with one reload on a miss.
        const FunctionInfo* function = catalog->function(name, argumentNames);
        if (function == nullptr) {
            catalog = reloadCatalog();
            function = catalog->function(name, argumentNames);
        }
        if (function == nullptr) {
            std::string list;
            for (const auto& argument : argumentNames)
                list += (list.empty() ? "" : ", ") + argument;
            throw RestFailure(
                {404, "PGRST202",
                 "Could not find the function public." + name + "(" + list + ") in the schema cache",
                 std::nullopt, std::nullopt});
        }
        SqlParams params;
        std::vector<Oid> types;
        std::string arguments;
        for (const auto& argument : function->arguments) {
            // Arguments absent from the body are left out of the call, so the function's own
            // defaults apply. Named notation ("b" => $1) keeps the remaining ones matched by name.
            if (!body.contains(argument.name))
                continue;
            params.push_back(argumentText(body[argument.name]));
            types.push_back(argument.type);
            arguments += (arguments.empty() ? "" : ", ") + quoteIdentifier(argument.name) + " => $" +
                         std::to_string(params.size());
        }
        const std::string call = "\"public\"." + quoteIdentifier(function->name) + "(" + arguments + ")";
        std::string statement;
        // A set-returning function is aggregated into an array, and an empty set gives []. json
        // and jsonb results are cast to text as they are, void is just called, and other types are
        // wrapped in to_json.
        if (function->returnsSet)
            statement = "SELECT coalesce(json_agg(to_json(f)), '[]'::json)::text FROM " + call + " f";
        else if (function->returnType == jsonOid || function->returnType == jsonbOid)
            statement = "SELECT (" + call + ")::text";
        else if (function->returnType == voidOid)
            statement = "SELECT " + call;
        else
            statement = "SELECT to_json(" + call + ")::text";
        runAs(caller, [&](PgConnection& connection) {
            const PgResult result = connection.exec(statement, params, types);
            if (function->returnType == voidOid) {
                response.status = 204;
                return true;
            }
            response.status = 200;
            // A NULL result is sent as the JSON text null.
            response.set_content(result.optionalText(0, 0).value_or("null"), jsonType);
            return true;
        });
    });
}

} // namespace velmora::standin
