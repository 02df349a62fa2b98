/*
 * Wraps libpq for the gateway. PgConnection runs text-parameter statements and turns each failed
 * status into a PgError that carries the server's SQLSTATE, and PgResult owns one result.
 * ConnectionPool lends its fixed connections to threads through Leases that hand them back when
 * destroyed. Transaction sends BEGIN, and sends ROLLBACK unless commit() ran. A Transaction on a
 * leased connection must be destroyed before its Lease, because its destructor still uses that
 * connection.
 */
#include "devstack/gateway/Database.h"

namespace velmora::standin {
namespace {

std::optional<std::string> field(const PGresult* result, int code)
{
    const char* value = PQresultErrorField(result, code);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

} // namespace

PgError::PgError(std::string state, const std::string& message, std::optional<std::string> detailText,
                 std::optional<std::string> hintText)
    : std::runtime_error(message), sqlstate(std::move(state)), detail(std::move(detailText)),
      hint(std::move(hintText))
{
}

std::optional<std::string> PgResult::optionalText(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    return text(row, column);
}

long long PgResult::affectedRows() const
{
    const char* count = PQcmdTuples(result_.get());
    // An empty count, which libpq gives for statements without a row count, reads as 0; "3" after
    // an UPDATE gives 3.
    return count == nullptr || *count == '\0' ? 0 : std::stoll(count);
}

PgConnection::PgConnection(const std::string& conninfo)
    : connection_(PQconnectdb(conninfo.c_str()), &PQfinish)
{
    // libpq returns a connection object even when connecting fails, and the member's deleter still
    // runs PQfinish on it when this throw unwinds.
    if (PQstatus(connection_.get()) != CONNECTION_OK)
        throw std::runtime_error(std::string("cannot connect to PostgreSQL: ") +
                                 PQerrorMessage(connection_.get()));
}

void PgConnection::ensureOpen()
{
    if (PQstatus(connection_.get()) != CONNECTION_OK)
        PQreset(connection_.get());
}

PgResult PgConnection::exec(const std::string& sql, const SqlParams& params, const std::vector<Oid>& types)
{
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const auto& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    PgResult result(PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(params.size()),
                                 types.empty() ? nullptr : types.data(), values.data(), nullptr, nullptr, 0));
    const PGresult* raw = result.get();
    // A null result, where libpq could not build one, is handled as a fatal error.
    const ExecStatusType status = raw == nullptr ? PGRES_FATAL_ERROR : PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    // With no SQLSTATE the failure arose on the client side, so it is reported with PostgreSQL's
    // connection_failure code and libpq's connection message.
    if (raw == nullptr || !field(raw, PG_DIAG_SQLSTATE))
        throw PgError("08006", PQerrorMessage(connection_.get()), std::nullopt, std::nullopt);
    throw PgError(*field(raw, PG_DIAG_SQLSTATE), field(raw, PG_DIAG_MESSAGE_PRIMARY).value_or(""),
                  field(raw, PG_DIAG_MESSAGE_DETAIL), field(raw, PG_DIAG_MESSAGE_HINT));
    return result;
}

ConnectionPool::ConnectionPool(const std::string& conninfo, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        idle_.push_back(std::make_unique<PgConnection>(conninfo));
}

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty(); });
    auto connection = std::move(idle_.back());
    idle_.pop_back();
    // The lock is released before ensureOpen so that a slow reconnect does not block other threads
    // that are acquiring or returning connections.
    lock.unlock();
    connection->ensureOpen();
    return Lease(*this, std::move(connection));
}

ConnectionPool::Lease::Lease(ConnectionPool& pool, std::unique_ptr<PgConnection> connection)
    : pool_(&pool), connection_(std::move(connection))
{
}

ConnectionPool::Lease::~Lease()
{
    // A moved-from Lease holds no connection and returns nothing.
    if (!connection_)
        return;
    {
        std::lock_guard lock(pool_->mutex_);
        pool_->idle_.push_back(std::move(connection_));
    }
    pool_->available_.notify_one();
}

Transaction::Transaction(PgConnection& connection) : connection_(connection)
{
    connection_.exec("BEGIN");
}

Transaction::~Transaction()
{
    if (!open_)
        return;
    try {
        connection_.exec("ROLLBACK");
    } catch (const std::exception&) {
        // The connection is reset before its next use.
    }
}

void Transaction::commit()
{
    open_ = false;
    connection_.exec("COMMIT");
}

} // namespace velmora::standin
