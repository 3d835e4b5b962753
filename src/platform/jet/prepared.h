#pragma once
#include "database.h"

#include <QByteArray>
#include <memory>

namespace jet {

class Statement;

// A statement of the windows' dialect prepared once and run again and again
// with new values bound to its ? marks: for a writer of many rows, where
// building and parsing a text for each would cost more than the engine's
// own work. Values go in as the column stores them (a date as 2026-12-10).
class Prepared {
public:
    Prepared(const Database& db, const QString& statement);
    ~Prepared();
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    // The ? marks count from 1; a value stays bound until bound again.
    void bind(int index, const QByteArray& utf8);
    void bind(int index, qint64 value);
    void bindNull(int index);
    // Runs the statement once; returns the rows it touched. Throws DbError
    // when the engine refuses it (the statement alone is taken back).
    int execute();

private:
    std::shared_ptr<Connection> conn;
    std::unique_ptr<Statement> st;
};

}  // namespace jet
