#include "orderedrows.h"

#include "database.h"
#include "dialect.h"
#include "keyedsql.h"
#include "selectparts.h"

#include <QFile>
#include <QHash>
#include <QSet>

namespace jet {

using namespace keyedsql;

std::unique_ptr<OrderedRows> sameRows(const OrderedRows& rows, const Database& db, bool byPlace)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("Object invalid or no longer set: the database is closed."));
    return rows.sameRowsThrough(db.conn, byPlace);
}

QString quoteName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace {

// A table name as written, without its quotes or schema.
QString bareName(const QString& written)
{
    QString name = written.trimmed();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && !name.endsWith(QLatin1Char('"')) && !name.endsWith(QLatin1Char(']')))
        name = name.mid(dot + 1);
    if (name.size() >= 2) {
        const QChar first = name.front();
        if (first == QLatin1Char('"') || first == QLatin1Char('`'))
            return name.mid(1, name.size() - 2).replace(QString(2, first), QString(first));
        if (first == QLatin1Char('['))
            return name.mid(1, name.size() - 2);
    }
    return name;
}

QString scratchName()
{
    static int serial = 0;
    return QStringLiteral("kestrom_rows_%1").arg(++serial);
}

const char* declaredType(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Text: return "text collate nocase";
    case ColumnKind::Integer: return "integer";
    case ColumnKind::Real: return "real";
    case ColumnKind::DateTime: return "datetime";
    case ColumnKind::Boolean: return "boolean";
    case ColumnKind::Other: break;
    }
    return "";
}

// While it lives, the connection's statements are broken off (fail with
// SQLITE_INTERRUPT) once they have taken about 'steps' of the engine's steps.
class StepBudget {
public:
    StepBudget(sqlite3* handle, qint64 steps) : h(handle), ticksLeft(steps / stepsPerTick + 1)
    {
        sqlite3_progress_handler(h, stepsPerTick, &StepBudget::tick, this);
    }
    ~StepBudget() { sqlite3_progress_handler(h, 0, nullptr, nullptr); }
    StepBudget(const StepBudget&) = delete;
    StepBudget& operator=(const StepBudget&) = delete;
    bool spent() const { return ticksLeft < 0; }

private:
    static constexpr int stepsPerTick = 1000;
    static int tick(void* self) { return --static_cast<StepBudget*>(self)->ticksLeft < 0 ? 1 : 0; }
    sqlite3* h;
    qint64 ticksLeft;
};

// While it lives, kestrom_written(n, value) in the connection's statements
// gives what the n-th column's function makes of the value: read as the
// windows see it, written in the storage form of the column it goes to.
// The functions give the same for the same value, and the values of a
// column repeat (a few hundred times of day, four flags): each value's is
// made once.
class WrittenValues {
public:
    WrittenValues(sqlite3* handle, const QList<OrderedRows::CopiedColumn>& columns, QVector<ColumnKind> read,
                  QVector<ColumnKind> stored)
        : h(handle), copied(columns), readAs(std::move(read)), storedAs(std::move(stored)),
          echo(handle, QStringLiteral("select ?"))
    {
        sqlite3_create_function_v2(h, "kestrom_written", 2, SQLITE_UTF8, this, &WrittenValues::call, nullptr, nullptr,
                                   nullptr);
    }
    ~WrittenValues()
    {
        sqlite3_create_function_v2(h, "kestrom_written", 2, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
        forget();
    }
    WrittenValues(const WrittenValues&) = delete;
    WrittenValues& operator=(const WrittenValues&) = delete;

private:
    static constexpr qsizetype mostKept = 100000;

    static void call(sqlite3_context* context, int, sqlite3_value** args)
    {
        auto* self = static_cast<WrittenValues*>(sqlite3_user_data(context));
        const int n = sqlite3_value_int(args[0]);
        // Looked up by the value's bytes as they lie, copied only when kept.
        QHash<QByteArray, sqlite3_value*>& made = self->made[n * typeCount + sqlite3_value_type(args[1])];
        const QByteArray key = QByteArray::fromRawData(static_cast<const char*>(sqlite3_value_blob(args[1])),
                                                       sqlite3_value_bytes(args[1]));
        if (sqlite3_value* found = made.value(key)) {
            sqlite3_result_value(context, found);
            return;
        }
        try {
            sqlite3_value* value = self->written(n, args[1]);
            if (++self->kept >= mostKept)
                self->forget();
            made.insert(QByteArray(key.constData(), key.size()), value);
            sqlite3_result_value(context, value);
        } catch (const DbError& e) {
            sqlite3_result_error(context, e.message().toUtf8().constData(), -1);
        }
    }

    // What is written passes through "select ?", so that it is stored as
    // every other write of the windows stores it.
    sqlite3_value* written(int n, sqlite3_value* value)
    {
        sqlite3_stmt* st = echo.get();
        try {
            bindValue(st, 1, copied[n].written(fromValue(value, readAs[n])), storedAs[n]);
            sqlite3_step(st);
            sqlite3_value* made = sqlite3_value_dup(sqlite3_column_value(st, 0));
            sqlite3_reset(st);
            return made;
        } catch (...) {
            sqlite3_reset(st);
            throw;
        }
    }

    void forget()
    {
        for (auto& values : made) {
            for (sqlite3_value* v : std::as_const(values))
                sqlite3_value_free(v);
            values.clear();
        }
        kept = 0;
    }

    sqlite3* h;
    const QList<OrderedRows::CopiedColumn>& copied;
    QVector<ColumnKind> readAs, storedAs;
    Statement echo;
    // What each column makes of each value, by the value's type (SQLITE_INTEGER..SQLITE_NULL).
    static constexpr int typeCount = 6;
    QVector<QHash<QByteArray, sqlite3_value*>> made = QVector<QHash<QByteArray, sqlite3_value*>>(copied.size() * typeCount);
    qsizetype kept = 0;
};

}  // namespace

OrderedRows::OrderedRows(std::shared_ptr<Connection> c, const QString& select, Options o)
    : conn(std::move(c)), options(o)
{
    QString text = select.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    selectText = text;
    describe(text);
    if (const auto parts = splitSelect(text)) {
        try {
            if (openDirect(*parts)) {
                resolveOrigins();
                return;
            }
            if (!options.live) {
                forget();
                openSortedIds(*parts);
                resolveOrigins();
                return;
            }
        } catch (const DbError&) {
            // Ids sorted beside that can't be reached are no reason to copy
            // every row instead.
            if (!options.sortedIn.isEmpty()) {
                forget();
                throw;
            }
            // The select itself was accepted above; only reading it by key was
            // not (a sort term naming a result column, say): read it whole.
        }
        forget();
    }
    openCopied(text);
    resolveOrigins();
}

OrderedRows::~OrderedRows() { dropScratch(); }

void OrderedRows::dropScratch()
{
    if (scratch.isEmpty())
        return;
    if (scratchSchema != QLatin1String("temp")) {
        if (conn->isOpen()) {
            const QByteArray detach = "detach " + scratchSchema.toUtf8();
            sqlite3_exec(conn->handle(), detach.constData(), nullptr, nullptr, nullptr);
        }
        QFile::remove(options.sortedIn);
    } else if (conn->isOpen()) {
        const QByteArray drop = "drop table if exists " + scratchTable().toUtf8();
        sqlite3_exec(conn->handle(), drop.constData(), nullptr, nullptr, nullptr);
    }
    scratch.clear();
}

QString OrderedRows::scratchTable() const { return scratchSchema + QLatin1Char('.') + quoteName(scratch); }

void OrderedRows::forget()
{
    dropScratch();
    mode = Mode::Direct;
    baseTables.clear();
    tableRefs.clear();
    innerColumns.clear();
    innerFrom.clear();
    innerWhere.clear();
    descending.clear();
    sortTerms = 0;
    placed = 0;
    grouping.reset();
    // The bounds stay: the rows' ids sorted once are those within them.
}

void OrderedRows::describe(const QString& select)
{
    Statement st(conn->handle(), select);
    for (int i = 0; i < st.columnCount(); ++i) {
        columnNames << QString::fromUtf8(sqlite3_column_name(st.get(), i));
        columnKinds << kindOfDeclaredType(sqlite3_column_decltype(st.get(), i));
        const char* table = sqlite3_column_table_name(st.get(), i);
        const char* column = sqlite3_column_origin_name(st.get(), i);
        originTables << (table ? QString::fromUtf8(table) : QString());
        origins << Origin{-1, column ? QString::fromUtf8(column) : QString()};
    }
}

void OrderedRows::resolveOrigins()
{
    for (int i = 0; i < origins.size(); ++i) {
        origins[i].table = -1;
        if (originTables[i].isEmpty())
            continue;
        for (int t = 0; t < baseTables.size(); ++t) {
            if (baseTables[t].compare(originTables[i], Qt::CaseInsensitive) == 0) {
                origins[i].table = t;
                break;
            }
        }
    }
}

bool OrderedRows::useTables(const SelectParts& parts)
{
    for (const auto& t : parts.tables) {
        bool isView = false;
        const QString real = conn->objectName(bareName(t.name), &isView);
        if (real.isEmpty() || isView)
            return false;
        baseTables << real;
        tableRefs << t.ref;
    }
    return true;
}

bool OrderedRows::openDirect(const SelectParts& parts)
{
    if (!useTables(parts))
        return false;
    QStringList columns = parts.columns;
    sortTerms = static_cast<int>(parts.order.size());
    for (const auto& term : parts.order) {
        columns << term.expression + QStringLiteral(" as ") + keyColumn(static_cast<int>(descending.size()));
        descending << term.descending;
    }
    // Row ids complete the order, so that every row has a key of its own.
    for (const QString& ref : std::as_const(tableRefs)) {
        columns << ref + QStringLiteral(".rowid as ") + keyColumn(static_cast<int>(descending.size()));
        descending << false;
    }
    for (int t = 0; t < tableRefs.size(); ++t)
        columns << tableRefs[t] + QStringLiteral(".rowid as ") + rowidColumn(t);
    innerColumns = columns.join(QStringLiteral(", "));
    innerFrom = parts.from;
    innerWhere = parts.where;
    if (options.membersOf && options.membersOf->bounds.size() == baseTables.size()) {
        newest = options.membersOf->newest;
        added = options.membersOf->added;
        for (int t = 0; t < baseTables.size(); ++t)
            bounds << std::min(options.membersOf->bounds[t], lastHeldStill(t));
    } else if (!options.live) {
        for (const QString& table : std::as_const(baseTables)) {
            Statement max(conn->handle(), QStringLiteral("select max(rowid) from ") + quoteName(table));
            bounds << (max.step() ? sqlite3_column_int64(max.get(), 0) : 0);
            newest << newestOf(table);
        }
        added.resize(baseTables.size());
    }
    mode = Mode::Direct;
    const QString start = rowsQuery(QString(), false);
    Statement check(conn->handle(), start);  // throws when the keys can't be read as written
    if (options.live)
        return true;
    if (options.sortedOnce)
        return false;
    return !sortsWhole(start) || openGrouped(parts);
}

namespace {

// The newest rows of a table kept with what they hold.
constexpr int newestHeld = 256;

// A row's values as stored, to be compared whole.
QByteArray storedValues(sqlite3_stmt* st, int first)
{
    QByteArray values;
    for (int i = first; i < sqlite3_column_count(st); ++i) {
        const int type = sqlite3_column_type(st, i);
        values += char(type);
        if (type == SQLITE_NULL)
            continue;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, i));
        const int size = sqlite3_column_bytes(st, i);
        values += QByteArray::number(size) + ':';
        values += QByteArray(bytes, size);
    }
    return values;
}

}  // namespace

QVector<OrderedRows::Held> OrderedRows::newestOf(const QString& table) const
{
    QVector<Held> rows;
    Statement st(conn->handle(), QStringLiteral("select rowid, * from %1 order by rowid desc limit %2")
                                     .arg(quoteName(table))
                                     .arg(newestHeld));
    while (st.step())
        rows.append({sqlite3_column_int64(st.get(), 0), storedValues(st.get(), 1)});
    return rows;
}

std::optional<QByteArray> OrderedRows::held(const QString& table, qint64 rowid) const
{
    CachedStatement st(*conn, QStringLiteral("select rowid, * from %1 where rowid = ?").arg(quoteName(table)));
    sqlite3_bind_int64(st.get(), 1, rowid);
    if (!st.step())
        return std::nullopt;
    return storedValues(st.get(), 1);
}

// The highest row id of the table's rows at opening that still holds its
// row. The engine gives a new row the row id after the highest there is,
// so a row stored since has a row id of its own unless every row from it
// up had been deleted: every row at or below this one was there at opening.
qint64 OrderedRows::lastHeldStill(int table) const
{
    const QVector<Held>& rows = newest.value(table);
    for (const Held& row : rows)
        if (held(baseTables[table], row.rowid) == row.values)
            return row.rowid;
    // None of them: all newer than the last held were deleted, and the rows
    // below it not held (the table had more) taken as there at opening.
    if (rows.size() < newestHeld)
        return 0;
    return rows.back().rowid - 1;
}

// The steps of the engine's plan for a statement, as it tells them.
QStringList OrderedRows::planOf(const QString& query) const
{
    QStringList steps;
    Statement plan(conn->handle(), QStringLiteral("explain query plan ") + query);
    while (plan.step()) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3));
        steps << QString::fromUtf8(text ? text : "");
    }
    return steps;
}

// The key columns of the rows read, in their order.
QString OrderedRows::keyColumns() const
{
    QStringList keys;
    for (int i = 0; i < descending.size(); ++i)
        keys << keyColumn(i);
    return keys.join(QStringLiteral(", "));
}

bool OrderedRows::sortsWhole(const QString& query) const
{
    bool sortsRuns = false;
    for (const QString& detail : planOf(query)) {
        // A whole sort at every read, or the select not merged into the
        // reading one, so that no index serves the key conditions.
        if (detail.contains(QLatin1String("USE TEMP B-TREE FOR ORDER BY")) || detail.contains(QLatin1String("kestrom_q")))
            return true;
        // A sort of each run of rows alike on the leading sort columns (the
        // engine says "RIGHT PART OF ORDER BY" or "LAST n TERMS OF ORDER BY").
        if (detail.startsWith(QLatin1String("USE TEMP B-TREE FOR")) && detail.endsWith(QLatin1String("ORDER BY")))
            sortsRuns = true;
    }
    return sortsRuns && !firstPageSortsFew(query);
}

// Whether reading the first rows sorts only short runs (a minute's swipes),
// so that every read costs what its page does; runs of a building's swipes
// would be sorted whole again at every page. Told by the engine's steps,
// and the read is broken off once they pass what a page of short runs takes.
bool OrderedRows::firstPageSortsFew(const QString& query) const
{
    constexpr qint64 pageOfShortRuns = 10000;
    constexpr int page = 200;
    Statement st(conn->handle(), query);
    sqlite3_bind_int(st.get(), sqlite3_bind_parameter_count(st.get()), page);
    const StepBudget budget(conn->handle(), 20 * pageOfShortRuns);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st.get());
    return rc == SQLITE_DONE;
}

void OrderedRows::openSortedIds(const SelectParts& parts)
{
    if (!useTables(parts))
        throw DbError(QStringLiteral("no base tables"));
    if (!options.sortedIn.isEmpty()) {
        static int attached = 0;
        scratchSchema = QStringLiteral("kestrom_ids_%1").arg(++attached);
        Statement attach(conn->handle(), QStringLiteral("attach database ? as ") + scratchSchema);
        bindValue(attach.get(), 1, options.sortedIn, ColumnKind::Text);
        attach.step();
        scratch = QStringLiteral("kestrom_ids");
        placed = options.sortedRows;
    } else {
        scratchSchema = QStringLiteral("temp");
        scratch = scratchName();
        const QStringList sorting = sortingInto(parts, scratchTable(), Sorting::AsTheEngineChooses);
        Statement(conn->handle(), sorting[0]).step();
        {
            const SortThreads threads(conn->handle());
            Statement(conn->handle(), sorting[1]).step();
        }
        placed = sqlite3_changes64(conn->handle());
    }
    const QString ids = scratchTable();
    QStringList columns, joins;

    // The ids table comes first in from: a bare * would show its columns too.
    for (const QString& c : parts.columns) {
        if (c.trimmed() != QLatin1String("*")) {
            columns << c;
            continue;
        }
        for (const QString& ref : std::as_const(tableRefs))
            columns << ref + QStringLiteral(".*");
    }
    columns << QStringLiteral("kestrom_g.rowid as ") + keyColumn(0);
    descending << false;
    for (int t = 0; t < tableRefs.size(); ++t) {
        columns << QStringLiteral("kestrom_g.") + rowidColumn(t) + QStringLiteral(" as ") + rowidColumn(t);
        joins << tableRefs[t] + QStringLiteral(".rowid = kestrom_g.") + rowidColumn(t);
    }
    innerColumns = columns.join(QStringLiteral(", "));
    innerFrom = ids + QStringLiteral(" as kestrom_g cross join ") + parts.from;
    innerWhere = joins.join(QStringLiteral(" and "));
    mode = Mode::SortedIds;
    Statement check(conn->handle(), rowsQuery(QString(), false));
}

// The rows' ids in their order. Sorted whole, the rows are read in the
// order they lie in and then sorted, where the engine might walk an index
// in the order instead, a row here and a row there.
QString OrderedRows::idsInOrder(const SelectParts& parts, Sorting how) const
{
    const bool whole = how == Sorting::Whole;
    QStringList sortedIds;
    for (const QString& ref : tableRefs)
        sortedIds << ref + QStringLiteral(".rowid");
    QStringList order;
    for (const auto& term : parts.order)
        order << (whole ? QStringLiteral("+(%1)").arg(term.expression) : term.expression)
                     + (term.descending ? QStringLiteral(" desc") : QString());
    order << sortedIds;
    QString select = QStringLiteral("select %1 from %2").arg(sortedIds.join(QStringLiteral(", ")), parts.from);
    const QString where = joined(parts.where.isEmpty() ? QString() : QLatin1Char('(') + parts.where + QLatin1Char(')'),
                                 membership());
    if (!where.isEmpty())
        select += QStringLiteral(" where ") + where;
    return select + QStringLiteral(" order by ") + order.join(QStringLiteral(", "));
}

// Makes the table 'ids' and sorts the rows' ids into it.
QStringList OrderedRows::sortingInto(const SelectParts& parts, const QString& ids, Sorting how) const
{
    QStringList idColumns;
    for (int t = 0; t < tableRefs.size(); ++t)
        idColumns << rowidColumn(t) + QStringLiteral(" integer");
    return {QStringLiteral("create table %1 (%2)").arg(ids, idColumns.join(QStringLiteral(", "))),
            QStringLiteral("insert into %1 ").arg(ids) + idsInOrder(parts, how)};
}

QStringList OrderedRows::sortingStatements(const QString& table) const
{
    const auto parts = splitSelect(selectText);
    if (mode != Mode::Direct || !parts)
        throw DbError(QStringLiteral("The rows are not read by key."));
    return sortingInto(*parts, table, Sorting::Whole);
}

// These rows, their ids sorted once.
OrderedRows::Options OrderedRows::sortedLikeThese() const
{
    Options sorted;
    sorted.membersOf = this;
    sorted.sortedOnce = true;
    return sorted;
}

std::unique_ptr<OrderedRows> OrderedRows::sortedIn(const QString& file, qint64 rows) const
{
    Options sorted = sortedLikeThese();
    sorted.sortedIn = file;
    sorted.sortedRows = rows;
    return std::make_unique<OrderedRows>(conn, selectText, sorted);
}

void OrderedRows::openCopied(const QString& select)
{
    scratchSchema = QStringLiteral("temp");
    scratch = scratchName();
    const QString copy = scratchTable();
    QStringList defs, columns;
    QSet<QString> seen;
    for (int i = 0; i < columnNames.size(); ++i) {
        // A result may name two columns alike; a table can't.
        QString name = columnNames[i];
        for (int n = 1; seen.contains(name.toLower()); ++n)
            name = columnNames[i] + QLatin1Char(':') + QString::number(n);
        seen.insert(name.toLower());
        defs << quoteName(name) + QLatin1Char(' ') + QLatin1String(declaredType(columnKinds[i]));
        columns << QStringLiteral("kestrom_g.") + quoteName(name);
    }
    Statement(conn->handle(), QStringLiteral("create table %1 (%2)").arg(copy, defs.join(QStringLiteral(", ")))).step();
    try {
        Statement(conn->handle(), QStringLiteral("insert into %1 %2").arg(copy, select)).step();
        placed = sqlite3_changes64(conn->handle());
    } catch (...) {
        dropScratch();
        throw;
    }
    columns << QStringLiteral("kestrom_g.rowid as ") + keyColumn(0);
    descending << false;
    innerColumns = columns.join(QStringLiteral(", "));
    innerFrom = copy + QStringLiteral(" as kestrom_g");
    mode = Mode::Copied;
}

// The rows of the tables that may be among the rows: none stored after
// the bounds, but those include() added.
QString OrderedRows::membership() const
{
    QString where;
    for (int t = 0; t < bounds.size() && t < tableRefs.size(); ++t) {
        // The unary plus keeps the bound a filter: no index is chosen for it.
        QString member = QStringLiteral("+%1.rowid <= %2").arg(tableRefs[t]).arg(bounds[t]);
        if (!added[t].isEmpty()) {
            QStringList ids;
            for (qint64 id : added[t])
                ids << QString::number(id);
            member = QStringLiteral("(%1 or %2.rowid in (%3))").arg(member, tableRefs[t], ids.join(QLatin1Char(',')));
        }
        where = joined(where, member);
    }
    return where;
}

QString OrderedRows::innerSelect(const QString& from) const
{
    QString where = innerWhere.isEmpty() ? QString() : QLatin1Char('(') + innerWhere + QLatin1Char(')');
    if (mode == Mode::Direct)
        where = joined(where, membership());
    QString s = QStringLiteral("select ") + innerColumns + QStringLiteral(" from ") + (from.isEmpty() ? innerFrom : from);
    if (!where.isEmpty())
        s += QStringLiteral(" where ") + where;
    return s;
}

QString OrderedRows::rowsQuery(const QString& condition, bool reverse, const QString& columns, int firstKey,
                               const QString& from) const
{
    QStringList order;
    for (int i = firstKey; i < descending.size(); ++i)
        order << keyColumn(i) + (descending[i] != reverse ? QStringLiteral(" desc") : QString());
    QString q = QStringLiteral("select ") + columns + QStringLiteral(" from (") + innerSelect(from) + QStringLiteral(") as kestrom_q");
    if (!condition.isEmpty())
        q += QStringLiteral(" where ") + condition;
    return q + QStringLiteral(" order by ") + order.join(QStringLiteral(", ")) + QStringLiteral(" limit ?");
}

RowKey OrderedRows::keyFrom(sqlite3_stmt* st, int first) const
{
    RowKey key;
    key.reserve(descending.size());
    for (int i = 0; i < descending.size(); ++i)
        key << fromStored(st, first + i, ColumnKind::Other);
    return key;
}

KeyedRow OrderedRows::rowFrom(sqlite3_stmt* st) const
{
    KeyedRow row;
    const int width = static_cast<int>(columnNames.size());
    row.values.reserve(width);
    for (int i = 0; i < width; ++i)
        row.values << fromStored(st, i, columnKinds[i]);
    row.key = keyFrom(st, width);
    const int ids = width + static_cast<int>(descending.size());
    for (int t = 0; t < baseTables.size(); ++t)
        row.rowids << sqlite3_column_int64(st, ids + t);
    return row;
}

// Rows strictly beyond a key in the order (before it when 'reverse'):
// beyond on the first key column, or equal on it and beyond on the next...
// NULL sorts first, so it is compared with "is", never with "<" or ">"
// alone: the condition is true or false for every row, never null, so that
// its negation (the rows up to a key) takes in the rows of empty values too.
OrderedRows::Part OrderedRows::exactlyBeyond(const RowKey& from, bool reverse) const
{
    QStringList alternatives;
    Part part;
    QString equal;
    QVector<QVariant> equalValues;
    for (int i = 0; i < descending.size(); ++i) {
        // The leading ranges of beyond() take the read to the key through an
        // index; this condition only sorts out the rows there, compared as
        // stored (a unary plus drops the column's affinity, so no text is
        // tried as a number row after row) in the column's collation.
        const QString k = QLatin1Char('+') + keyColumn(i);
        const QVariant& v = from[i];
        const bool towardLarger = reverse == descending[i];
        QString step;
        QVector<QVariant> stepValues;
        if (towardLarger) {
            step = isNull(v) ? k + QStringLiteral(" is not null") : QStringLiteral("(%1 > ? and %1 is not null)").arg(k);
            if (!isNull(v))
                stepValues << v;
        } else if (!isNull(v)) {
            step = QStringLiteral("(%1 < ? or %1 is null)").arg(k);
            stepValues << v;
        }
        if (!step.isEmpty()) {
            alternatives << QLatin1Char('(') + joined(equal, step) + QLatin1Char(')');
            part.values << equalValues << stepValues;
        }
        equal = joined(equal, k + QStringLiteral(" is ?"));
        equalValues << v;
    }
    part.condition = alternatives.isEmpty() ? QStringLiteral("0")
                                            : QLatin1Char('(') + alternatives.join(QStringLiteral(" or ")) + QLatin1Char(')');
    return part;
}

// The same rows, in one or two parts each led by a plain range on the first
// key column, so that an index on it takes the read straight to the key.
OrderedRows::Parts OrderedRows::partsOf(QVector<Part> parts)
{
    return [parts = std::move(parts), next = qsizetype(0)]() mutable -> std::optional<Part> {
        if (next >= parts.size())
            return std::nullopt;
        return parts[next++];
    };
}

// From sort column 'first' on, the columns sorted the same way that hold a
// value join one range from the key, toward larger values, which an index
// on them then takes whole (the row ids that tell ties apart stay out: they
// would be compared again at every row). None when the key's value there
// is Null.
std::optional<OrderedRows::Part> OrderedRows::leadRange(const RowKey& from, int first) const
{
    if (first >= descending.size() || isNull(from[first]))
        return std::nullopt;
    QStringList columns{keyColumn(first)}, marks{QStringLiteral("?")};
    QVector<QVariant> values{from[first]};
    for (int i = first + 1; i < sortTerms && descending[i] == descending[first] && !isNull(from[i]); ++i) {
        columns << keyColumn(i);
        marks << QStringLiteral("?");
        values << from[i];
    }
    if (columns.size() == 1)
        return Part{columns.front() + QStringLiteral(" >= ?"), values};
    return Part{QStringLiteral("(%1) >= (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))), values};
}

OrderedRows::Parts OrderedRows::beyond(const RowKey* from, bool reverse) const
{
    if (grouping)
        return groupedParts(from, reverse, nullptr);
    if (!from)
        return partsOf({Part{}});
    const Part exact = exactlyBeyond(*from, reverse);
    auto led = [&](const QString& range, const QVector<QVariant>& values) {
        return Part{exact.condition + QStringLiteral(" and ") + range, exact.values + values};
    };
    const QString k0 = keyColumn(0);
    const QVariant& v0 = (*from)[0];
    const bool towardLarger = reverse == descending[0];
    auto range = [&](int first) { return reverse != descending[first] ? std::nullopt : leadRange(*from, first); };
    if (!isNull(v0) && towardLarger) {
        const Part leading = *range(0);
        return partsOf({led(leading.condition, leading.values)});
    }
    if (!isNull(v0))
        return partsOf({led(k0 + QStringLiteral(" <= ?"), {v0}), led(k0 + QStringLiteral(" is null"), {})});
    // Within a block of Nulls the next sort columns lead, so that a read far
    // into a large block starts where the key stands, not at the block's start.
    QString inBlock = k0 + QStringLiteral(" is null");
    QVector<QVariant> blockValues;
    if (const auto next = sortTerms > 1 ? range(1) : std::nullopt) {
        inBlock += QStringLiteral(" and ") + next->condition;
        blockValues = next->values;
    }
    if (towardLarger)
        return partsOf({led(inBlock, blockValues), led(k0 + QStringLiteral(" is not null"), {})});
    return partsOf({led(inBlock, blockValues)});
}

QString OrderedRows::partQuery(const Part& part, bool reverse, const QString& columns) const
{
    if (!part.inGroup)
        return rowsQuery(part.condition, reverse, columns);
    return rowsQuery(part.condition, reverse, columns, 1, part.scanned ? groupedFrom() : QString());
}

std::vector<KeyedRow> OrderedRows::read(const Parts& parts, int count, bool reverse, const QString& criteria) const
{
    std::vector<KeyedRow> rows;
    while (static_cast<qsizetype>(rows.size()) < count) {
        std::optional<Part> part = parts();
        if (!part)
            break;
        const qsizetype wanted = count - static_cast<qsizetype>(rows.size());
        part->condition = criteria.isEmpty() ? part->condition
                                             : joined(part->condition, QLatin1Char('(') + criteria + QLatin1Char(')'));
        CachedStatement st(*conn, partQuery(*part, reverse));

        bindAll(st.get(), part->values);
        sqlite3_bind_int64(st.get(), static_cast<int>(part->values.size()) + 1, wanted);
        while (st.step())
            rows.push_back(rowFrom(st.get()));
    }
    return rows;
}

std::optional<KeyedRow> OrderedRows::first(const Part& part) const
{
    auto rows = read(partsOf({part}), 1, false, QString());
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::vector<KeyedRow> OrderedRows::after(const RowKey* from, int count, const RowKey* through, const QString& criteria) const
{
    return read(between(from, through), count, false, criteria);
}

// The rows after 'from' and up to 'through', in parts read one after another.
OrderedRows::Parts OrderedRows::between(const RowKey* from, const RowKey* through) const
{
    if (grouping)
        return groupedParts(from, false, through);
    QVector<Part> parts;
    const Parts after = beyond(from, false);
    while (std::optional<Part> part = after())
        parts << *part;
    if (through) {
        Part past = exactlyBeyond(*through, false);
        past.condition = QStringLiteral("not ") + past.condition;
        // The same end as a plain range too, which an index then stops at:
        // the condition alone would not stop a read that sorts each run of
        // rows alike, which looks for a next row to end the last run with.
        if (const auto end = upTo(from, *through)) {
            past.condition = joined(end->condition, past.condition);
            past.values = end->values + past.values;
        }
        for (Part& p : parts) {
            p.condition = joined(p.condition, past.condition);
            p.values << past.values;
        }
    }
    return partsOf(parts);
}

// The rows from 'from' (after the first when null) up to 'through' as a range
// on the leading sort columns sorted alike; none when Nulls may lie between.
std::optional<OrderedRows::Part> OrderedRows::upTo(const RowKey* from, const RowKey& through) const
{
    // Null sorts first: past a value on the first column (or before one, in
    // a descending order) there are none.
    if (isNull(through[0]) || (!descending[0] && (!from || isNull((*from)[0]))))
        return std::nullopt;
    QStringList columns{keyColumn(0)}, marks{QStringLiteral("?")};
    QVector<QVariant> values{through[0]};
    for (int m = 1; m < sortTerms && descending[m] == descending[0] && !isNull(through[m]); ++m) {
        // A row equal to 'through' up to column m and Null there would fall
        // out of the range, though it comes first among them: in an
        // ascending order there is none only when 'from' is equal too up to
        // m and holds a value there.
        if (!descending[0] && (!from || (*from)[m - 1] != through[m - 1] || isNull((*from)[m])))
            break;
        columns << keyColumn(m);
        marks << QStringLiteral("?");
        values << through[m];
    }
    const QString op = descending[0] ? QStringLiteral(">=") : QStringLiteral("<=");
    if (columns.size() == 1)
        return Part{columns.front() + QLatin1Char(' ') + op + QStringLiteral(" ?"), values};
    return Part{QStringLiteral("(%1) %2 (%3)").arg(columns.join(QLatin1Char(',')), op, marks.join(QLatin1Char(','))), values};
}

std::vector<KeyedRow> OrderedRows::before(const RowKey* from, int count, const QString& criteria) const
{
    return read(beyond(from, true), count, true, criteria);
}

std::optional<KeyedRow> OrderedRows::seek(const QVector<QVariant>& values, const QVector<ColumnKind>& kinds) const
{
    QStringList equal;
    for (int i = 0; i < values.size(); ++i)
        equal << keyColumn(i) + QStringLiteral(" = ?");
    CachedStatement st(*conn, rowsQuery(equal.join(QStringLiteral(" and ")), false));
    for (int i = 0; i < values.size(); ++i)
        bindValue(st.get(), i + 1, values[i], kinds[i]);
    sqlite3_bind_int64(st.get(), static_cast<int>(values.size()) + 1, 1);
    if (!st.step())
        return std::nullopt;
    return rowFrom(st.get());
}

std::optional<KeyedRow> OrderedRows::byRowid(int table, qint64 rowid) const
{
    return first(Part{rowidColumn(table) + QStringLiteral(" = ?"), {QVariant(rowid)}});
}

std::optional<KeyedRow> OrderedRows::reread(const KeyedRow& row) const
{
    if (mode != Mode::Direct)
        return first(Part{keyColumn(0) + QStringLiteral(" = ?"), {row.key.value(0)}});
    QStringList equal;
    QVector<QVariant> values;
    for (int t = 0; t < row.rowids.size(); ++t) {
        equal << rowidColumn(t) + QStringLiteral(" = ?");
        values << QVariant(row.rowids[t]);
    }
    return first(Part{equal.join(QStringLiteral(" and ")), values});
}

void OrderedRows::write(const KeyedRow& row, int column, const QVariant& value) const
{
    const int table = origins[column].table;
    if (table < 0 || table >= row.rowids.size())
        throw DbError(QStringLiteral("Field '%1' can't be updated.").arg(columnNames[column]));
    CachedStatement st(*conn, QStringLiteral("update %1 set %2=? where rowid=?")
                                  .arg(quoteName(baseTables[table]), quoteName(origins[column].column)));
    bindValue(st.get(), 1, value, columnKinds[column]);
    sqlite3_bind_int64(st.get(), 2, row.rowids[table]);
    st.step();
    // The row may have moved past where its group ended.
    forgetGroupEnds();
    // A newest row written is still the row it was.
    if (table < newest.size())
        for (Held& h : newest[table])
            if (h.rowid == row.rowids[table])
                h.values = held(baseTables[table], h.rowid).value_or(QByteArray());
}

QVariant OrderedRows::stored(const KeyedRow& row, int column) const
{
    const int table = origins[column].table;
    if (table < 0 || table >= row.rowids.size())
        return row.values.value(column);
    CachedStatement st(*conn, QStringLiteral("select %2 from %1 where rowid=?")
                                  .arg(quoteName(baseTables[table]), quoteName(origins[column].column)));
    sqlite3_bind_int64(st.get(), 1, row.rowids[table]);
    return st.step() ? fromStored(st.get(), 0, columnKinds[column]) : row.values.value(column);
}

qint64 OrderedRows::copyInto(const QString& table, const QList<CopiedColumn>& columns, const RowKey* from,
                             const RowKey* through) const
{
    QStringList targets, values;
    QVector<ColumnKind> read, stored;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const CopiedColumn& c = columns[i];
        targets << quoteName(c.column);
        const QString source = QStringLiteral("kestrom_q.") + quoteName(columnNames[c.field]);
        values << (c.written ? QStringLiteral("kestrom_written(%1, %2)").arg(i).arg(source) : source);
        read << columnKinds[c.field];
        stored << conn->columnKind(table, c.column);
    }
    const WrittenValues written(conn->handle(), columns, read, stored);
    const QString into = QStringLiteral("insert into %1 (%2) ").arg(quoteName(table), targets.join(QStringLiteral(", ")));
    qint64 copied = 0;
    const Parts parts = between(from, through);
    while (const std::optional<Part> part = parts()) {
        Statement st(conn->handle(), into + partQuery(*part, false, values.join(QStringLiteral(", "))));
        bindAll(st.get(), part->values);
        sqlite3_bind_int64(st.get(), static_cast<int>(part->values.size()) + 1, -1);  // no limit
        st.step();
        copied += sqlite3_changes64(conn->handle());
    }
    return copied;
}

qint64 OrderedRows::count() const
{
    CachedStatement st(*conn, QStringLiteral("select count(*) from (") + innerSelect() + QStringLiteral(") as kestrom_q"));
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

qint64 OrderedRows::countThrough(const RowKey& key) const
{
    const Part past = exactlyBeyond(key, false);
    CachedStatement st(*conn, QStringLiteral("select count(*) from (") + innerSelect()
                                  + QStringLiteral(") as kestrom_q where not ") + past.condition);
    bindAll(st.get(), past.values);
    return st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
}

OrderedRows::Walk OrderedRows::walk(const RowKey* from, int every, qint64 limit, qint64 steps) const
{
    Walk w;
    std::optional<StepBudget> budget;
    if (steps > 0)
        budget.emplace(conn->handle(), steps);
    // Broken off: the walk ends at the last row it marked.
    auto brokenOff = [&] {
        w.stopped = true;
        w.rows = static_cast<qint64>(w.marks.size()) * every;
        w.last = w.marks.empty() ? RowKey() : w.marks.back();
        return w;
    };
    const Parts parts = beyond(from, false);
    while (w.rows < limit) {
        std::optional<Part> part;
        try {
            // Finding a grouped order's next group takes steps too.
            part = parts();
        } catch (const DbError&) {
            if (budget && budget->spent())
                return brokenOff();
            throw;
        }
        if (!part)
            break;
        CachedStatement st(*conn, partQuery(*part, false, keyColumns()));
        bindAll(st.get(), part->values);
        sqlite3_bind_int64(st.get(), static_cast<int>(part->values.size()) + 1, limit - w.rows);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            ++w.rows;
            if (w.rows % every == 0)
                w.marks.push_back(keyFrom(st.get(), 0));
            if (w.rows == limit)
                w.last = keyFrom(st.get(), 0);
        }
        if (rc == SQLITE_INTERRUPT && budget && budget->spent())
            return brokenOff();
        if (rc != SQLITE_DONE)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(conn->handle())));
    }
    return w;
}

void OrderedRows::include(int table, qint64 rowid)
{
    if (mode != Mode::Copied && table < added.size())
        added[table] << rowid;
    forgetGroupEnds();
    if (mode == Mode::SortedIds) {
        CachedStatement st(*conn, QStringLiteral("insert into %1 (%2) values (?)").arg(scratchTable(), rowidColumn(table)));
        sqlite3_bind_int64(st.get(), 1, rowid);
        st.step();
        ++placed;
    }
}

std::unique_ptr<OrderedRows> OrderedRows::sameRowsThrough(std::shared_ptr<Connection> other, bool byPlace) const
{
    // Rows sorted once are sorted once again, without first looking at
    // whether the order could be read by key.
    Options same = sortedLikeThese();
    same.live = options.live;
    same.sortedOnce = !options.live && (byPlace || positional());
    return std::make_unique<OrderedRows>(std::move(other), selectText, same);
}

std::unique_ptr<OrderedRows> OrderedRows::sortedOnce() const
{
    return std::make_unique<OrderedRows>(conn, selectText, sortedLikeThese());
}

std::unique_ptr<OrderedRows> openOrderedRows(const Database& db, const QString& select)
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("Object invalid or no longer set: the database is closed."));
    return std::make_unique<OrderedRows>(db.conn, toSqlite(select), OrderedRows::Options{});
}

}  // namespace jet
