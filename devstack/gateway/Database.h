#pragma once

#include <libpq-fe.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::standin {

// A failed statement as PostgreSQL reported it.
struct PgError : std::runtime_error {
    PgError(std::string state, const std::string& message, std::optional<std::string> detailText,
            std::optional<std::string> hintText);
    std::string sqlstate;
    std::optional<std::string> detail;
    std::optional<std::string> hint;
};

class PgResult {
public:
    explicit PgResult(PGresult* result) : result_(result, &PQclear) {}
    int rows() const { return PQntuples(result_.get()); }
    bool isNull(int row, int column) const { return PQgetisnull(result_.get(), row, column) == 1; }
    std::string text(int row, int column) const { return PQgetvalue(result_.get(), row, column); }
    std::optional<std::string> optionalText(int row, int column) const;
    const PGresult* get() const { return result_.get(); }
    // Rows an INSERT, UPDATE or DELETE touched.
    long long affectedRows() const;

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> result_;
};

using SqlParams = std::vector<std::optional<std::string>>;

class PgConnection {
public:
    explicit PgConnection(const std::string& conninfo);
    // Runs one statement with text parameters (nullopt is NULL); parameter types are inferred by the
    // server unless given. Throws PgError.
    PgResult exec(const std::string& sql, const SqlParams& params = {}, const std::vector<Oid>& types = {});
    // Re-establishes a connection the server dropped.
    void ensureOpen();

private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection_;
};

// A fixed set of connections shared by the server's worker threads.
class ConnectionPool {
public:
    ConnectionPool(const std::string& conninfo, std::size_t size);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<PgConnection> connection);
        Lease(Lease&&) = default;
        ~Lease();
        PgConnection& operator*() const { return *connection_; }
        PgConnection* operator->() const { return connection_.get(); }

    private:
        ConnectionPool* pool_;
        std::unique_ptr<PgConnection> connection_;
    };

    Lease acquire();

private:
    std::mutex mutex_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<PgConnection>> idle_;
};

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(PgConnection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    PgConnection& connection_;
    bool open_ = true;
};

} // namespace velmora::standin
