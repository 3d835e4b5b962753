#pragma once
#include "connection.h"
#include "dberror.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jet {

class Database;
struct SelectParts;

// Where a row stands in the order of its select: its sort values, then what
// tells equal ones apart. Opaque to callers; compared only by the database.
using RowKey = QVector<QVariant>;

struct KeyedRow {
    RowKey key;
    QVector<qint64> rowids;  // the row id in each of tables(), when the rows have them
    QVector<QVariant> values;
};

// The rows of one select in a fixed order, reached by key: every read is one
// short statement that starts after (or before) a row's key, so no statement
// stays open between calls, whatever the size of the result, and reads far
// into the result cost what reads at its start cost.
//
// A plain select (tables joined by commas, no grouping) is read from its
// tables directly, its order completed by their row ids; when the database
// would have to sort the whole result, or long runs of it, for every read,
// the row ids are sorted once into a temporary table instead. Any other select (distinct, grouped,
// over a view...) is copied once into a temporary table.
//
// Membership: with 'live' set, every read sees the tables as they are (table
// recordsets). Without it, the rows are those the select returned when it was
// opened, read afresh at each look (so changes and deletions show), plus any
// row include() adds; rows inserted since through other statements stay out.
class OrderedRows {
public:
    struct Options {
        bool live = false;
        // Not live: the rows of this one, of the same select through
        // another handle, instead of those the select returns now (looked
        // at only while opening).
        const OrderedRows* membersOf = nullptr;
        // Not live: the ids sorted once, even where the order could be
        // read by key.
        bool sortedOnce = false;
        // With sortedOnce: the ids were sorted already, by the statements
        // sortingStatements() gives, into the table kestrom_ids of this
        // file ('sortedRows' of them); the file goes with the rows.
        QString sortedIn;
        qint64 sortedRows = 0;
    };

    OrderedRows(std::shared_ptr<Connection> conn, const QString& sqliteSelect, Options options);
    ~OrderedRows();
    OrderedRows(const OrderedRows&) = delete;
    OrderedRows& operator=(const OrderedRows&) = delete;

    const QStringList& names() const { return columnNames; }
    const QString& databasePath() const { return conn->path(); }
    const QVector<ColumnKind>& kinds() const { return columnKinds; }
    // The base tables rows carry row ids of, by their stored names; empty
    // when the rows are copies.
    const QStringList& tables() const { return baseTables; }
    // The table (index into tables()) and column a result column shows;
    // -1 and empty for a computed one.
    int columnTable(int column) const { return origins[column].table; }
    QString columnOrigin(int column) const { return origins[column].column; }

    // Up to 'count' rows after 'from' (from the first when null), and when
    // 'through' is given none past it. With 'criteria', only the rows that
    // meet it: a condition on the result's columns, in SQLite's dialect.
    std::vector<KeyedRow> after(const RowKey* from, int count, const RowKey* through = nullptr,
                                const QString& criteria = QString()) const;
    // Up to 'count' rows before 'from' (from the last when null), nearest first.
    std::vector<KeyedRow> before(const RowKey* from, int count, const QString& criteria = QString()) const;
    // The first row whose leading sort values equal 'values' (bound as 'kinds').
    std::optional<KeyedRow> seek(const QVector<QVariant>& values, const QVector<ColumnKind>& kinds) const;
    // The row with this row id in tables()[table], when it is one of the rows.
    std::optional<KeyedRow> byRowid(int table, qint64 rowid) const;
    // The same row read again, as it stands now (gone when it was deleted).
    std::optional<KeyedRow> reread(const KeyedRow& row) const;
    // Writes one value into the stored row a result column shows (by the
    // row id of its table); throws DbError when refused.
    void write(const KeyedRow& row, int column, const QVariant& value) const;
    // The value of a result column as the stored row it shows holds it now
    // (as the row was read, for a computed column or a row gone).
    QVariant stored(const KeyedRow& row, int column) const;

    // A column of a table rows are copied into: the result column it takes
    // its value from and, when set, how that value is written.
    struct CopiedColumn {
        QString column;
        int field = 0;
        std::function<QVariant(const QVariant&)> written;
    };
    // Copies the rows after 'from' (from the first when null) through
    // 'through' (to the last when null) into 'table' in their order, the
    // engine reading and writing them in one statement; returns how many.
    qint64 copyInto(const QString& table, const QList<CopiedColumn>& columns, const RowKey* from,
                    const RowKey* through) const;

    qint64 count() const;
    // The same rows in the same order, read through another handle of the
    // file: none stored since these were opened. (A select read whole as a
    // copy is copied again, as its rows are then.) With 'byPlace', their ids
    // sorted once, without first looking at whether they could be read by key.
    std::unique_ptr<OrderedRows> sameRowsThrough(std::shared_ptr<Connection> other, bool byPlace = false) const;
    // The same rows in the same order, their ids sorted once (positional),
    // so that they are taken by their places.
    std::unique_ptr<OrderedRows> sortedOnce() const;
    // Whether the order is read a group at a time (see orderedgroups.cpp).
    bool grouped() const { return grouping != nullptr; }

    // The statements that sort the ids of these rows (read by key) into
    // 'table' (its name with its schema), through any handle of the file:
    // every row read as it lies, then sorted whole.
    QStringList sortingStatements(const QString& table) const;
    // The same rows in the same order, their ids as those statements sorted
    // them into the table kestrom_ids of 'file', 'rows' of them; the file is
    // removed with them.
    std::unique_ptr<OrderedRows> sortedIn(const QString& file, qint64 rows) const;
    // The rows up to and including 'key'.
    qint64 countThrough(const RowKey& key) const;

    // Walks at most 'limit' rows after 'from' reading only their keys: the
    // key of every 'every'-th row (counted from the first row after 'from')
    // and of the last row walked. Counting a large result costs no more than
    // its index does. With 'steps', the walk stops once the engine has taken
    // about that many steps for it, at the last row it marked ('stopped').
    struct Walk {
        std::vector<RowKey> marks;
        RowKey last;
        qint64 rows = 0;
        bool stopped = false;
    };
    Walk walk(const RowKey* from, int every, qint64 limit, qint64 steps = 0) const;

    // True when the rows stand in a temporary table; then row i (from 0)
    // has the key positionKey(i) and counting is cheap.
    bool positional() const { return mode != Mode::Direct; }
    static RowKey positionKey(qint64 index) { return RowKey{QVariant(index + 1)}; }
    // When positional, the places in the temporary table: the rows as they
    // were sorted or copied, without reading them again (count() leaves out
    // those deleted since).
    qint64 places() const { return placed; }

    // Makes a row added to tables()[table] through the caller one of the
    // rows: at its place in the order, or at the end of a sorted copy.
    void include(int table, qint64 rowid);

private:
    enum class Mode { Direct, SortedIds, Copied };
    struct Held {
        qint64 rowid = 0;
        QByteArray values;
    };
    struct Origin {
        int table = -1;
        QString column;
    };
    struct Part {
        QString condition;
        QVector<QVariant> values;
        // The rows of one group (alike on the first sort column), ordered by
        // the later sort columns alone; when 'scanned', read by walking the
        // index of their table, the first column's table looked up per row.
        bool inGroup = false;
        bool scanned = false;
    };
    // The parts of a read, in turn; a grouped order's are found as the read
    // reaches them.
    using Parts = std::function<std::optional<Part>()>;
    static Parts partsOf(QVector<Part> parts);
    struct Grouping;

    void describe(const QString& select);
    bool openDirect(const SelectParts& parts);
    void openSortedIds(const SelectParts& parts);
    enum class Sorting { AsTheEngineChooses, Whole };
    QString idsInOrder(const SelectParts& parts, Sorting how) const;
    QStringList sortingInto(const SelectParts& parts, const QString& ids, Sorting how) const;
    Options sortedLikeThese() const;
    QString scratchTable() const;
    void openCopied(const QString& select);
    bool useTables(const SelectParts& parts);
    void resolveOrigins();
    void forget();
    QString innerSelect(const QString& from = QString()) const;
    QString membership() const;
    QString rowsQuery(const QString& condition, bool reverse, const QString& columns = QStringLiteral("*"),
                      int firstKey = 0, const QString& from = QString()) const;
    std::vector<KeyedRow> read(const Parts& parts, int count, bool reverse, const QString& criteria) const;
    std::optional<KeyedRow> first(const Part& part) const;
    KeyedRow rowFrom(sqlite3_stmt* st) const;
    RowKey keyFrom(sqlite3_stmt* st, int first) const;
    Part exactlyBeyond(const RowKey& from, bool reverse) const;
    Parts beyond(const RowKey* from, bool reverse) const;
    std::optional<Part> leadRange(const RowKey& from, int first) const;
    std::optional<Part> upTo(const RowKey* from, const RowKey& through) const;
    Parts between(const RowKey* from, const RowKey* through) const;
    QString partQuery(const Part& part, bool reverse, const QString& columns = QStringLiteral("*")) const;
    bool openGrouped(const SelectParts& parts);
    Parts groupedParts(const RowKey* from, bool reverse, const RowKey* through) const;
    std::optional<QVariant> nextGroup(const QVariant* after, bool reverse, const RowKey* through) const;
    Part groupPart(const QVariant& value, const RowKey* from, const RowKey* through, bool reverse) const;
    bool groupScanned(const QVariant& value, RowKey& first, RowKey& last) const;
    QString groupedFrom() const;
    void forgetGroupEnds() const;
    QVector<Held> newestOf(const QString& table) const;
    std::optional<QByteArray> held(const QString& table, qint64 rowid) const;
    qint64 lastHeldStill(int table) const;
    QStringList planOf(const QString& query) const;
    QString keyColumns() const;
    bool sortsWhole(const QString& query) const;
    bool firstPageSortsFew(const QString& query) const;
    void dropScratch();

    std::shared_ptr<Connection> conn;
    Options options;
    QString selectText;
    Mode mode = Mode::Direct;
    QStringList columnNames;
    QVector<ColumnKind> columnKinds;
    QVector<Origin> origins;
    QStringList originTables;       // the stored table of each result column; empty for a computed one
    QStringList baseTables;
    QStringList tableRefs;          // how the select refers to each base table
    QString innerColumns;           // the select's own columns, then its key and row id columns
    QString innerFrom;
    QString innerWhere;
    QVector<bool> descending;       // one per key column
    int sortTerms = 0;              // the key columns the select sorts by; row ids follow
    QVector<qint64> bounds;         // largest row id of each table at opening; not live only
    // The newest rows of each table at opening (highest row id first) and
    // what each held then, as the writes through write() leave it: a row
    // stored since in the row id of one deleted since is told apart by them.
    mutable QVector<QVector<Held>> newest;
    QVector<QVector<qint64>> added; // rows include() made members, per table
    QString scratch;                // the temporary table, when there is one
    QString scratchSchema;          // where it is: temp, or a file of its own attached
    std::shared_ptr<Grouping> grouping;  // how a grouped order is read; none for any other
    qint64 placed = 0;              // the rows put into it
};

// The ordered rows of a select in the windows' dialect, read through a handle.
std::unique_ptr<OrderedRows> openOrderedRows(const Database& db, const QString& select);
// The same rows in the same order, read through another handle of their file.
std::unique_ptr<OrderedRows> sameRows(const OrderedRows& rows, const Database& db, bool byPlace = false);

QString quoteName(const QString& name);

}  // namespace jet
