#include "tests/devstack/schema_test_db.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <libpq-fe.h>

#include <stdexcept>
#include <vector>

namespace velmora::testing {

namespace {

SqlResult readResult(PGresult* result)
{
    SqlResult out;
    const ExecStatusType status = PQresultStatus(result);
    // Both command results and row-returning results count as success. On failure the SQLSTATE and
    // the primary message are taken, falling back to libpq's full message when the primary field
    // is empty.
    out.ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!out.ok) {
        out.sqlState = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        out.message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        if (out.message.isEmpty())
            out.message = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        return out;
    }
    for (int row = 0; row < PQntuples(result); ++row) {
        QList<SqlValue> values;
        for (int column = 0; column < PQnfields(result); ++column) {
            // Values are read as text, and SQL NULL becomes nullopt so that it stays distinct from
            // an empty string.
            if (PQgetisnull(result, row, column))
                values.append(std::nullopt);
            else
                values.append(QString::fromUtf8(PQgetvalue(result, row, column)));
        }
        out.rows.append(values);
    }
    return out;
}

// Keeps the parameters' bytes alive for the duration of one libpq call.
struct Params {
    explicit Params(const QList<SqlValue>& params)
    {
        // All byte arrays are built before any pointer is taken, so no pointer is taken while
        // `bytes` is still growing. A null parameter gets nullptr, which libpq sends as SQL NULL.
        for (const SqlValue& param : params)
            bytes.push_back(param ? param->toUtf8() : QByteArray());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            pointers.push_back(params[int(i)] ? bytes[i].constData() : nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<const char*> pointers;
};

} // namespace

QString SqlResult::describe() const
{
    // Gives, for example, "ok, 2 row(s)" or "<sqlstate>: <message>".
    return ok ? QStringLiteral("ok, %1 row(s)").arg(rows.size())
              : QStringLiteral("%1: %2").arg(sqlState, message);
}

std::unique_ptr<SqlConnection> SqlConnection::open(const QByteArray& conninfo, QString* error)
{
    PGconn* connection = PQconnectdb(conninfo.constData());
    // `error` is written only on failure, so it must be non-null whenever the connection can fail.
    if (PQstatus(connection) != CONNECTION_OK) {
        // libpq's message names host and user, never the password.
        *error = QStringLiteral("cannot connect to the stand-in's database: %1")
                     .arg(QString::fromUtf8(PQerrorMessage(connection)).trimmed());
        // The failed connection object still has to be freed.
        PQfinish(connection);
        return nullptr;
    }
    return std::unique_ptr<SqlConnection>(new SqlConnection(connection));
}

SqlConnection::~SqlConnection()
{
    PQfinish(m_connection);
}

SqlResult SqlConnection::exec(const QString& sql, const QList<SqlValue>& params)
{
    // A send that libpq rejects gives a result that carries only the connection's error message.
    if (!send(sql, params)) {
        SqlResult failed;
        failed.message = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        return failed;
    }
    return finish();
}

bool SqlConnection::send(const QString& sql, const QList<SqlValue>& params)
{
    const Params values(params);
    // No parameter types are given, so the server infers them, which is why queries cast with
    // forms like $1::uuid. Results are requested in text format.
    return PQsendQueryParams(m_connection, sql.toUtf8().constData(), int(values.pointers.size()), nullptr,
                             values.pointers.data(), nullptr, nullptr, 0) == 1;
}

SqlResult SqlConnection::finish()
{
    SqlResult first;
    bool haveFirst = false;
    // Every pending result must be drained before the connection accepts another query, and only
    // the first result is kept.
    while (PGresult* result = PQgetResult(m_connection)) {
        if (!haveFirst) {
            first = readResult(result);
            haveFirst = true;
        }
        PQclear(result);
    }
    // When there is no result at all, only the connection's error message is filled in.
    if (!haveFirst)
        first.message = QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
    return first;
}

int SqlConnection::backendPid() const
{
    return PQbackendPID(m_connection);
}

SqlResult SqlConnection::beginAs(const QString& userId)
{
    // The transaction stays open on return, and the local role and claims end with it, so the
    // caller must commit or roll back.
    SqlResult begun = exec(QStringLiteral("begin"));
    if (!begun.ok)
        return begun;
    // An empty user id means acting as anon, with no claims set.
    if (userId.isEmpty())
        return exec(QStringLiteral("set local role anon"));
    SqlResult role = exec(QStringLiteral("set local role authenticated"));
    if (!role.ok)
        return role;
    // The claims look like {"sub":"<id>","role":"authenticated"}, and set_config's true argument
    // makes them local to the transaction.
    const QJsonObject claims{{QStringLiteral("sub"), userId},
                             {QStringLiteral("role"), QStringLiteral("authenticated")}};
    return exec(QStringLiteral("select set_config('request.jwt.claims', $1, true)"),
                {QString::fromUtf8(QJsonDocument(claims).toJson(QJsonDocument::Compact))});
}

QByteArray standInConninfo()
{
    return qgetenv("VELMORA_STANDIN_PG");
}

bool runningUnderCi()
{
    return qgetenv("CI") == "true";
}

namespace {

void mustSucceed(const SqlResult& result, const char* what)
{
    // The exception text joins the step name and describe(), for example "creating a client:
    // <sqlstate>: <message>".
    if (!result.ok)
        throw std::runtime_error(std::string(what) + ": " + result.describe().toStdString());
}

} // namespace

ScratchUser::ScratchUser(SqlConnection& superuser, const QString& label)
    : m_superuser(superuser), m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // The label and the UUID together make each address unique.
    const QString email = QStringLiteral("%1-%2@schema-test.invalid").arg(label, m_id);
    mustSucceed(m_superuser.exec(QStringLiteral("insert into auth.users (id, email) values ($1::uuid, $2)"),
                                 {m_id, email}),
                "creating an auth user");
    mustSucceed(m_superuser.exec(
                    QStringLiteral("insert into public.\"User\" (id, name, email) values ($1::uuid, $2, $3)"),
                    {m_id, label, email}),
                "creating a user row");
}

ScratchUser::~ScratchUser()
{
    // Results are ignored, and the rows that refer to the user are deleted before the user rows.
    m_superuser.exec(QStringLiteral("delete from public.\"TimeEntry\" where \"userId\" = $1::uuid"), {m_id});
    m_superuser.exec(QStringLiteral("delete from public.\"User\" where id = $1::uuid"), {m_id});
    m_superuser.exec(QStringLiteral("delete from auth.users where id = $1::uuid"), {m_id});
}

ScratchOrganisation::ScratchOrganisation(SqlConnection& superuser)
    : m_superuser(superuser),
      m_prefix(QStringLiteral("schema-test-") + QUuid::createUuid().toString(QUuid::Id128))
{
    // Id128 gives 32 hex digits without hyphens or braces. Together with the fixed text, the
    // prefix holds no LIKE wildcards, so the destructor's prefix matches are literal.
    clientId = m_prefix + QStringLiteral("-client");
    noteProjectId = m_prefix + QStringLiteral("-notes");
    noteTaskId = m_prefix + QStringLiteral("-notes-task");
    plainProjectId = m_prefix + QStringLiteral("-plain");
    plainTaskId = m_prefix + QStringLiteral("-plain-task");
    plainInactiveTaskId = m_prefix + QStringLiteral("-plain-inactive-task");
    archivedProjectId = m_prefix + QStringLiteral("-archived");
    archivedTaskId = m_prefix + QStringLiteral("-archived-task");
    mustSucceed(
        m_superuser.exec(
            QStringLiteral(
                "insert into public.\"Client\" (id, name, color) values ($1, 'Test client', '#123456')"),
            {clientId}),
        "creating a client");
    // Three projects share one client: one requires notes, one is plain and one is archived.
    mustSucceed(
        m_superuser.exec(
            QStringLiteral(
                "insert into public.\"Project\" (id, name, status, require_note, \"clientId\") values "
                "($1, 'Notes required', 'active', true, $4), "
                "($2, 'Plain', 'active', false, $4), "
                "($3, 'Archived', 'archived', false, $4)"),
            {noteProjectId, plainProjectId, archivedProjectId, clientId}),
        "creating projects");
    // The plain project gets an active and an inactive task, and each of the other two projects
    // gets one active task.
    mustSucceed(
        m_superuser.exec(
            QStringLiteral(
                "insert into public.\"Task\" (id, \"projectId\", name, \"isActive\", \"sortOrder\") values "
                "($1, $2, 'Fieldwork', true, 1), ($3, $4, 'Build', true, 1), "
                "($5, $4, 'Retired', false, 2), ($6, $7, 'Support', true, 1)"),
            {noteTaskId, noteProjectId, plainTaskId, plainProjectId, plainInactiveTaskId, archivedTaskId,
             archivedProjectId}),
        "creating tasks");
}

ScratchOrganisation::~ScratchOrganisation()
{
    // Tasks are deleted before projects and projects before the client, so children go first.
    // Tasks and projects are matched by the shared prefix.
    m_superuser.exec(QStringLiteral("delete from public.\"Task\" where \"projectId\" like $1 || '%'"),
                     {m_prefix});
    m_superuser.exec(QStringLiteral("delete from public.\"Project\" where id like $1 || '%'"), {m_prefix});
    m_superuser.exec(QStringLiteral("delete from public.\"Client\" where id = $1"), {clientId});
}

} // namespace velmora::testing
