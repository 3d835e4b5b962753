/*
 * Prepares one statement once, converted from the windows' dialect into SQLite's; execute() runs
 * it to the end each time with whatever values are bound.
 */
#include "prepared.h"

#include "connection.h"
#include "dialect.h"

namespace jet {

Prepared::Prepared(const Database& db, const QString& statement)
    : conn(db.conn), st(std::make_unique<Statement>(db.connection().handle(), toSqlite(statement)))
{
}

Prepared::~Prepared() = default;

void Prepared::bind(int index, const QByteArray& utf8)
{
    sqlite3_bind_text(st->get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void Prepared::bind(int index, qint64 value) { sqlite3_bind_int64(st->get(), index, value); }

void Prepared::bindNull(int index) { sqlite3_bind_null(st->get(), index); }

int Prepared::execute()
{
    try {
        while (st->step()) {
        }
    } catch (const DbError&) {
        // Reset before rethrowing too, so a refused run leaves the statement reusable and its lock
        // released.
        sqlite3_reset(st->get());
        throw;
    }
    // Reset at once, so the statement holds no lock once the call returns.
    sqlite3_reset(st->get());
    return sqlite3_changes(conn->handle());
}

}  // namespace jet
