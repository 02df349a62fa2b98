#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct pg_conn;

namespace velmora::testing {

using SqlValue = std::optional<QString>; // nullopt is SQL null

// The outcome of one statement: rows as text, or the server's error.
struct SqlResult {
    bool ok = false;
    QString sqlState; // empty on success
    QString message;
    QList<QList<SqlValue>> rows;

    // The first column of the first row; fails loudly in the calling test when there is none.
    SqlValue value() const
    {
        return rows.isEmpty() || rows.first().isEmpty() ? SqlValue() : rows.first().first();
    }
    QString describe() const;
};

// One libpq connection to the stand-in's database, closed when destroyed.
class SqlConnection {
public:
    static std::unique_ptr<SqlConnection> open(const QByteArray& conninfo, QString* error);
    ~SqlConnection();
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Parameters are sent as text, typed by the statement ($1::uuid).
    SqlResult exec(const QString& sql, const QList<SqlValue>& params = {});

    // Starts a statement without waiting for it; finish() waits for its result.
    bool send(const QString& sql, const QList<SqlValue>& params = {});
    SqlResult finish();

    int backendPid() const;

    // Begins a transaction acting as the signed-in user (role authenticated with that user's claims),
    // or as an anonymous caller when userId is empty. COMMIT or ROLLBACK ends it.
    SqlResult beginAs(const QString& userId);

private:
    explicit SqlConnection(pg_conn* connection) : m_connection(connection) {}
    pg_conn* m_connection;
};

// The superuser connection to the running stand-in, from VELMORA_STANDIN_PG. Empty when the variable is
// not set; callers then skip, or fail under CI (see VELMORA_REQUIRE_STANDIN).
QByteArray standInConninfo();
bool runningUnderCi();

// A user of its own for one test case, with accounts in auth.users and "User"; removed with every entry
// of theirs when destroyed.
class ScratchUser {
public:
    ScratchUser(SqlConnection& superuser, const QString& label);
    ~ScratchUser();
    ScratchUser(const ScratchUser&) = delete;
    ScratchUser& operator=(const ScratchUser&) = delete;

    const QString& id() const { return m_id; }

private:
    SqlConnection& m_superuser;
    QString m_id;
};

// An organisation of its own for the tests: a client with an active project that requires notes, an
// active one that does not and an archived one, each with an active and an inactive task. Removed when
// destroyed (after the users, whose entries point at it).
class ScratchOrganisation {
public:
    explicit ScratchOrganisation(SqlConnection& superuser);
    ~ScratchOrganisation();
    ScratchOrganisation(const ScratchOrganisation&) = delete;
    ScratchOrganisation& operator=(const ScratchOrganisation&) = delete;

    QString clientId, noteProjectId, noteTaskId, plainProjectId, plainTaskId, plainInactiveTaskId,
        archivedProjectId, archivedTaskId;

private:
    SqlConnection& m_superuser;
    QString m_prefix;
};

} // namespace velmora::testing

// Opens `name` as the superuser connection, or skips the test (fails it under CI) without a stand-in.
#define VELMORA_REQUIRE_STANDIN(name)                                                                        \
    do {                                                                                                     \
        const QByteArray conninfo_ = velmora::testing::standInConninfo();                                    \
        if (conninfo_.isEmpty()) {                                                                           \
            if (velmora::testing::runningUnderCi())                                                          \
                QFAIL("VELMORA_STANDIN_PG is not set: run the tests through scripts/with-test-services.sh"); \
            QSKIP("VELMORA_STANDIN_PG is not set: no stand-in to test against");                             \
        }                                                                                                    \
        QString error_;                                                                                      \
        name = velmora::testing::SqlConnection::open(conninfo_, &error_);                                    \
        QVERIFY2(name, qPrintable(error_));                                                                  \
    } while (false)
