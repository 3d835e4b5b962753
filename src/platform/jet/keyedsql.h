#pragma once
#include "connection.h"

#include <QString>
#include <QVariant>
#include <QVector>

// The pieces the statements that read ordered rows by key are made of.
namespace jet::keyedsql {

inline QString keyColumn(int i) { return QStringLiteral("kestrom_k%1").arg(i); }
inline QString rowidColumn(int i) { return QStringLiteral("kestrom_r%1").arg(i); }

inline bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

inline void bindAll(sqlite3_stmt* st, const QVector<QVariant>& values)
{
    for (int i = 0; i < values.size(); ++i)
        bindValue(st, i + 1, values[i], ColumnKind::Other);
}

inline QString joined(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + QStringLiteral(" and ") + b;
}

// While it lives, the engine may sort with helper threads: a select sorted
// once over millions of rows takes a fifth less time.
class SortThreads {
public:
    explicit SortThreads(sqlite3* handle) : h(handle) { sqlite3_exec(h, "pragma threads=4", nullptr, nullptr, nullptr); }
    ~SortThreads() { sqlite3_exec(h, "pragma threads=0", nullptr, nullptr, nullptr); }
    SortThreads(const SortThreads&) = delete;
    SortThreads& operator=(const SortThreads&) = delete;

private:
    sqlite3* h;
};

}  // namespace jet::keyedsql
