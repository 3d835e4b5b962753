#include "schemacheck.h"

#include "database.h"
#include "dbfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <utility>
#include <sqlite3.h>

namespace dbfile {

namespace {

struct Handle {
    sqlite3* db = nullptr;
    ~Handle() { sqlite3_close_v2(db); }
};

QString text(sqlite3_stmt* st, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
}

// Why the engine stopped reading or writing a file, in the operator's words.
// A handle that only reads fills no disk but the temporary folder's.
QString engineWords(sqlite3* db, const QString& shownAs)
{
    switch (sqlite3_extended_errcode(db) & 0xFF) {
    case SQLITE_FULL:
        if (sqlite3_db_readonly(db, "main") == 1)
            return QStringLiteral("臨時文件夾 %1 已滿。請騰出空間後再試。").arg(jet::engineTemporaryFolder());
        return QStringLiteral("臨時文件夾 %1 或 %2 所在的磁盤已滿。請騰出空間後再試。")
            .arg(jet::engineTemporaryFolder(), QFileInfo(shownAs).absolutePath());
    case SQLITE_NOMEM:
        return QStringLiteral("記憶體不足。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("%1 正被另一程序使用，請稍後再試。").arg(shownAs);
    case SQLITE_READONLY:
        if (const QString why = jet::writeRefusal(shownAs); !why.isEmpty())
            return why;
        return QStringLiteral("%1 不能寫入。").arg(shownAs);
    case SQLITE_CORRUPT:
        return QStringLiteral("%1 已損壞。").arg(shownAs);
    case SQLITE_NOTADB:
        return QStringLiteral("%1 不是數據庫文件。").arg(shownAs);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return QStringLiteral("讀寫 %1 時磁盤出錯。").arg(shownAs);
    default:
        return QStringLiteral("數據庫引擎無法處理 %1（代碼 %2）。").arg(shownAs).arg(sqlite3_extended_errcode(db));
    }
}

// The failures that say nothing about the file itself: the room, the
// memory or the disk the check needed.
bool notTheFilesFault(sqlite3* db)
{
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    return code == SQLITE_FULL || code == SQLITE_NOMEM || code == SQLITE_IOERR || code == SQLITE_BUSY
           || code == SQLITE_LOCKED;
}

using Columns = QMap<QString, QSet<QString>>;  // lower-cased table or view -> its columns, lower-cased

// Every table and view with its columns; none when the file can't be read as a database.
std::optional<Columns> columnsOf(sqlite3* db)
{
    Columns out;
    sqlite3_stmt* st = nullptr;
    const char* objects =
        "select m.name, p.name from sqlite_master m, pragma_table_info(m.name) p "
        "where m.type in ('table', 'view') and m.name not like 'sqlite_%'";
    if (sqlite3_prepare_v2(db, objects, -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out[text(st, 0).toLower()].insert(text(st, 1).toLower());
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

// The installed schema, laid out in memory.
void installed(Handle& wanted)
{
    sqlite3_open_v2(":memory:", &wanted.db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(wanted.db, schemaScript().toUtf8().constData(), nullptr, nullptr, nullptr);
}

// A file stopped in the middle of a write is taken back by the first
// handle that may write it; a handle that may only read can't read it then.
bool openForReading(const QString& path, Handle& file)
{
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &file.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        return true;
    sqlite3_close_v2(file.db);
    file.db = nullptr;
    return sqlite3_open_v2(name.constData(), &file.db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
}

// The file exactly as it lies: no lock taken, no side file looked at or
// made, nothing written.
bool openAsItLies(const QString& path, Handle& file)
{
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    return sqlite3_open_v2(uri.constData(), &file.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
}

struct SchemaObject {
    QString name;   // as the schema spells it
    QString type;   // table, view, index or trigger
    QString table;  // lower-cased; an index's table
    bool isVirtual = false;
};

// Every object of a file's schema by its lower-cased name.
QMap<QString, SchemaObject> objectsOf(sqlite3* db)
{
    QMap<QString, SchemaObject> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select name, type, lower(tbl_name), coalesce(sql like 'create virtual%', 0) from sqlite_master "
                       "where name not like 'sqlite_%'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.insert(text(st, 0).toLower(), {text(st, 0), text(st, 1), text(st, 2), sqlite3_column_int(st, 3) != 0});
    sqlite3_finalize(st);
    return out;
}

QString kindWord(const SchemaObject& o)
{
    if (o.isVirtual)
        return QStringLiteral("虛擬表");
    if (o.type == QLatin1String("table"))
        return QStringLiteral("數據表");
    if (o.type == QLatin1String("view"))
        return QStringLiteral("視圖");
    if (o.type == QLatin1String("index"))
        return QStringLiteral("索引");
    return QStringLiteral("觸發器");
}

// An object of the installed schema that the file holds as another kind:
// a view in place of a table, an index on another table. The windows would
// fail on it, and the log-in could not make its indexes.
QString wrongKind(sqlite3* file, sqlite3* wanted, const QString& shownAs)
{
    const QMap<QString, SchemaObject> have = objectsOf(file);
    const QMap<QString, SchemaObject> want = objectsOf(wanted);
    for (auto w = want.cbegin(); w != want.cend(); ++w) {
        const auto h = have.constFind(w.key());
        if (h == have.cend())
            continue;
        if (h->type != w->type || h->isVirtual)
            return QStringLiteral("%1 中的 %2 應是%3，卻是%4。").arg(shownAs, w->name, kindWord(*w), kindWord(*h));
        if (w->type == QLatin1String("index") && h->table != w->table)
            return QStringLiteral("%1 中的索引 %2 應建在數據表 %3 上，卻建在 %4 上。").arg(shownAs, w->name, w->table, h->table);
    }
    return QString();
}

QString mismatchOf(sqlite3* file, const QString& shownAs)
{
    Handle wanted;
    installed(wanted);
    const std::optional<Columns> want = columnsOf(wanted.db);
    const std::optional<Columns> have = columnsOf(file);
    if (!have || !want)
        return QStringLiteral("%1 不是可讀的數據庫文件").arg(shownAs);

    QStringList missing;
    bool anyTable = false;
    for (auto table = want->cbegin(); table != want->cend(); ++table) {
        if (!have->contains(table.key())) {
            missing << table.key();
            continue;
        }
        anyTable = true;
        const QSet<QString>& present = (*have)[table.key()];
        QStringList columns(table.value().cbegin(), table.value().cend());
        columns.sort();
        for (const QString& c : columns)
            if (!present.contains(c))
                missing << table.key() + QLatin1Char('.') + c;
    }
    if (!anyTable)
        return QStringLiteral("%1 不是本系統的數據庫文件：其中沒有本系統的任何數據表。").arg(shownAs);
    if (!missing.isEmpty())
        return QStringLiteral("%1 不是本系統的數據庫，缺少 %2").arg(shownAs, missing.join(QStringLiteral("、")));
    return wrongKind(file, wanted.db, shownAs);
}

QString emptyOrMissing(const QString& path, const QString& shownAs)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("找不到文件 %1").arg(shownAs);
    if (info.isDir())
        return QStringLiteral("%1 是文件夾，不是數據庫文件。").arg(shownAs);
    if (info.size() == 0)
        return QStringLiteral("%1 是空文件（0 字節），不是數據庫文件。").arg(shownAs);
    return QString();
}

}  // namespace

QString schemaMismatch(const QString& path)
{
    if (const QString wrong = emptyOrMissing(path, path); !wrong.isEmpty())
        return wrong;
    Handle file;
    if (!openForReading(path, file))
        return QStringLiteral("%1 不是可讀的數據庫文件").arg(path);
    return mismatchOf(file.db, path);
}

namespace {

// An index of a file or of the installed schema, as far as the rows it
// allows go.
struct IndexShape {
    QString name;
    QString table;    // lower-cased
    QString columns;  // lower-cased, joined by commas; an expression shows as empty
    bool unique = false;
    bool partial = false;
};

QList<IndexShape> indexesOf(sqlite3* db)
{
    QList<IndexShape> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select l.name, lower(m.name), l.\"unique\", l.partial, "
                       "  (select group_concat(coalesce(lower(i.name), ''), ',') from "
                       "     (select name from pragma_index_info(l.name) order by seqno) i) "
                       "from sqlite_master m, pragma_index_list(m.name) l where m.type = 'table'",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.append({text(st, 0), text(st, 1), text(st, 4), sqlite3_column_int(st, 2) != 0, sqlite3_column_int(st, 3) != 0});
    sqlite3_finalize(st);
    return out;
}

QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace('"', "\"\"") + QLatin1Char('"'); }

// Two rows under one key of a unique index the file lacks; the key's values
// joined, or none. `failed` is set when the rows could not be read.
QString duplicateKey(sqlite3* file, const IndexShape& index, bool& failed)
{
    QStringList columns;
    for (const QString& c : index.columns.split(QLatin1Char(',')))
        columns << quoted(c);
    const QString list = columns.join(QLatin1Char(','));
    const QString select = QStringLiteral("select %1 from %2 group by %1 having count(*) > 1 limit 1").arg(list, quoted(index.table));
    sqlite3_stmt* st = nullptr;
    QString key;
    failed = sqlite3_prepare_v2(file, select.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK;
    if (failed)
        return key;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        QStringList values;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            values << text(st, i);
        key = values.join(QStringLiteral("、"));
    }
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    sqlite3_finalize(st);
    return key;
}

// The unique indexes of the file must be those of the schema: one the
// schema has unique, present but not unique, lets in rows that the windows
// count on not to be there; one the schema doesn't have unique refuses rows
// the windows store. One the schema has unique and the file lacks is made
// again at the log-in, which its rows must allow.
Verdict uniqueIndexes(sqlite3* file, const QString& shownAs)
{
    Handle wanted;
    installed(wanted);
    QMap<QString, IndexShape> schema;
    for (const IndexShape& i : indexesOf(wanted.db))
        schema.insert(i.name.toLower(), i);
    QSet<QString> tables;
    for (const SchemaObject& o : objectsOf(wanted.db))
        if (o.type == QLatin1String("table"))
            tables.insert(o.name.toLower());
    QSet<QString> present;
    for (const IndexShape& i : indexesOf(file)) {
        present.insert(i.name.toLower());
        const auto own = schema.constFind(i.name.toLower());
        const bool asSchema = own != schema.cend() && own->unique == i.unique
                              && (!i.unique || (own->columns == i.columns && !i.partial));
        if (own != schema.cend() && !asSchema)
            return {own->unique
                        ? QStringLiteral("%1 中的索引 %2 應是 %3（%4）上的唯一索引，在這個文件中卻不是。")
                              .arg(shownAs, own->name, own->table, own->columns)
                        : QStringLiteral("%1 中的索引 %2 是唯一索引，本系統的不是：保存時會被它拒絕。").arg(shownAs, own->name),
                    {}};
        if (own == schema.cend() && i.unique && tables.contains(i.table))
            return {QStringLiteral("%1 中的數據表 %2 有本系統沒有的唯一索引 %3（%4）：保存時會被它拒絕。")
                        .arg(shownAs, i.table, i.name, i.columns),
                    {}};
    }
    for (const IndexShape& i : std::as_const(schema)) {
        if (!i.unique || present.contains(i.name.toLower()))
            continue;
        bool failed = false;
        const QString key = duplicateKey(file, i, failed);
        if (failed)
            return {{}, QStringLiteral("無法檢查 %1：%2").arg(shownAs, engineWords(file, shownAs))};
        if (!key.isEmpty())
            return {QStringLiteral("%1 缺少索引 %2，而數據表 %3 中有多行的 %4 相同（%5），無法補建。")
                        .arg(shownAs, i.name, i.table, i.columns, key),
                    {}};
    }
    return {};
}

// The installed indexes a file lacks: their names, tables and the statements that make them.
struct MissingIndex {
    QString name, table, statement;
};
QList<MissingIndex> missingIndexes(sqlite3* file)
{
    Handle wanted;
    installed(wanted);
    QSet<QString> present;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(file, "select lower(name) from sqlite_master where type = 'index'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        present.insert(text(st, 0));
    sqlite3_finalize(st);

    QList<MissingIndex> out;
    static const QRegularExpression create(QStringLiteral("^\\s*create\\s+(unique\\s+)?index\\s+"),
                                           QRegularExpression::CaseInsensitiveOption);
    sqlite3_prepare_v2(wanted.db,
                       "select name, tbl_name, sql from sqlite_master where type = 'index' and sql is not null", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString name = text(st, 0);
        if (present.contains(name.toLower()))
            continue;
        QString statement = text(st, 2);
        statement.replace(create, QStringLiteral("create \\1index if not exists "));
        out.append({name, text(st, 1), statement});
    }
    sqlite3_finalize(st);
    return out;
}

// `shownAs` names the file for the operator; `starting` is told once, before
// the first index is made.
QString makeIndexes(sqlite3* file, const QString& shownAs, const std::function<void()>& starting = {})
{
    std::function<void()> first = starting;
    for (const auto& [name, table, statement] : missingIndexes(file)) {
        if (first)
            std::exchange(first, nullptr)();
        if (sqlite3_exec(file, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK)
            continue;
        const QString why = (sqlite3_extended_errcode(file) & 0xFF) == SQLITE_CONSTRAINT
                                ? QStringLiteral("數據表 %1 中有多行的值相同，而這個索引不許重複。").arg(table)
                                : engineWords(file, shownAs);
        return QStringLiteral("%1 缺少索引 %2，無法補建：%3").arg(shownAs, name, why);
    }
    return QString();
}

// Whether the engine finds every page of the file whole; the file is only read.
// Empty when it does; otherwise the verdict.
Verdict wholeness(sqlite3* file, const QString& shownAs)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(file, "pragma integrity_check(1)", -1, &st, nullptr) != SQLITE_OK)
        return {QStringLiteral("%1 已損壞，不能使用。").arg(shownAs), {}};
    const int rc = sqlite3_step(st);
    const bool whole = rc == SQLITE_ROW && text(st, 0) == QLatin1String("ok");
    sqlite3_finalize(st);
    if (whole)
        return {};
    if (rc != SQLITE_ROW && notTheFilesFault(file))
        return {{}, QStringLiteral("無法檢查 %1：%2").arg(shownAs, engineWords(file, shownAs))};
    return {QStringLiteral("%1 已損壞，不能使用。").arg(shownAs), {}};
}

// The program never makes a trigger: one in a file would change or delete
// rows of its own accord whenever the windows save.
QString triggers(sqlite3* file, const QString& shownAs)
{
    QStringList names;
    for (const SchemaObject& o : objectsOf(file))
        if (o.type == QLatin1String("trigger"))
            names << o.name;
    if (names.isEmpty())
        return QString();
    return QStringLiteral("%1 含有觸發器 %2。本系統從不建立觸發器：它會在保存時自行改動或刪除數據。")
        .arg(shownAs, names.join(QStringLiteral("、")));
}

// The log-in finds an operator by the name and password as typed into its
// boxes of one line, without the blanks around them (a full-width one too):
// a value that is none, that has such blanks around it, or that holds a
// line break or a NUL, which no box of one line takes, can't be typed.
bool typeable(sqlite3_stmt* st, int column)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return false;
    const QString value = text(st, column);
    return value == value.trimmed() && !value.contains(QChar::Null) && !value.contains(QLatin1Char('\n'))
           && !value.contains(QLatin1Char('\r'));
}

Verdict operators(sqlite3* file, const QString& shownAs)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(file, "select sysname, syspword from \"user\"", -1, &st, nullptr);
    int rc = SQLITE_DONE;
    bool someone = false;
    while (!someone && (rc = sqlite3_step(st)) == SQLITE_ROW)
        someone = typeable(st, 0) && typeable(st, 1);
    sqlite3_finalize(st);
    if (someone)
        return {};
    if (rc != SQLITE_DONE)
        return {{}, QStringLiteral("無法檢查 %1：%2").arg(shownAs, engineWords(file, shownAs))};
    return {QStringLiteral("%1 中沒有可以登錄的操作員：恢复之後誰也無法登錄本系統。").arg(shownAs), {}};
}

}  // namespace

QString makeMissingIndexes(const QString& path, const std::function<void()>& starting)
{
    Handle file;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &file.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return QStringLiteral("%1 不是可讀的數據庫文件").arg(path);
    sqlite3_busy_timeout(file.db, 5000);
    return makeIndexes(file.db, path, starting);
}

Verdict unfitForStart(const QString& path, const QString& shownAs, const std::function<bool()>& goOn)
{
    if (const QString wrong = emptyOrMissing(path, shownAs); !wrong.isEmpty())
        return {wrong, {}};
    Handle file;
    if (!openAsItLies(path, file))
        return {QStringLiteral("%1 不是可讀的數據庫文件").arg(shownAs), {}};
    if (goOn)
        jet::stopWhenAsked(file.db, goOn, 1000);
    if (const QString wrong = mismatchOf(file.db, shownAs); !wrong.isEmpty())
        return {wrong, {}};
    if (const QString wrong = triggers(file.db, shownAs); !wrong.isEmpty())
        return {wrong, {}};
    for (Verdict (*check)(sqlite3*, const QString&) : {wholeness, operators, uniqueIndexes})
        if (Verdict v = check(file.db, shownAs); !v.fit())
            return v;
    return {};
}

}  // namespace dbfile
