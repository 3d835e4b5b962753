/*
 * Builds SQLite benchmark databases with fixed random content and caches them on disk, keyed by
 * their size arguments. scaleDatabase creates an empty database file and opens it with Writer. It
 * takes the existing indexes off, inserts every row inside one transaction and then rebuilds the
 * indexes. queryWindowsDatabase copies that file and fills further tables with set-based SQL. Both
 * write under a ".part" name and rename the file only when it is finished, so a path that exists
 * is taken to be complete. openSite points the program's folder at such a file and reopens app::db
 * on it.
 */
#include "scaledata.h"

#include "app.h"
#include "dbfile.h"
#include "programfolder.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <vector>

namespace benchdata {

namespace {

// Owns one SQLite connection for bulk loading. Each failing call throws std::runtime_error
// carrying SQLite's message, so a build stops at the first error and leaves only the ".part" file
// behind.
class Writer {
public:
    explicit Writer(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            fail("open");
    }
    ~Writer() { sqlite3_close(db); }

    // Runs one or more statements separated by semicolons. SQLite allocates the error text, so it
    // is copied into the exception before sqlite3_free.
    void exec(const QByteArray& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const std::string message = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(message + " in " + sql.toStdString());
        }
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            fail(sql);
        return st;
    }
    // Expects a statement that returns no rows. The reset lets the same prepared insert run again,
    // and the bindings stay in place for the next row.
    void run(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            fail("insert");
        sqlite3_reset(st);
    }
    // The statements that make a table's indexes, which go after the rows.
    QList<QByteArray> takeIndexes(const char* table)
    {
        // Index names are collected first and the select is finalized before any drop, so the
        // schema never changes while a read of sqlite_master is still running.
        QList<QByteArray> made, names;
        // "sql is not null" skips the automatic indexes that SQLite builds for constraints, which
        // cannot be dropped.
        sqlite3_stmt* st = prepare("select name, sql from sqlite_master where type='index' and tbl_name=?1 and sql is not null");
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            names << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            made << QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        }
        sqlite3_finalize(st);
        for (const QByteArray& name : names)
            exec("drop index \"" + name + "\"");
        return made;
    }

private:
    [[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db)); }
    sqlite3* db = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy the bytes, because the callers pass temporaries that are
// destroyed before the step runs.
void bind(sqlite3_stmt* st, int i, const QByteArray& text) { sqlite3_bind_text(st, i, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT); }

// Zero-pads to six digits, for example 42 → "000042". Numbers above 999999 come out longer.
QByteArray card(int n) { return QByteArray::number(n).rightJustified(6, '0'); }

// Cycles through 20 letters starting at 'A': n = 0 gives "A座", and n = 21 gives "B座".
QByteArray building(int n) { return QString(QChar(u'A' + n % 20) + QStringLiteral("座")).toUtf8(); }

void fillPeople(Writer& w, int people, std::mt19937& random)
{
    static const char16_t* surnames[] = {u"陳", u"林", u"黃", u"張", u"李", u"王", u"吳", u"劉", u"蔡", u"楊"};
    static const char16_t* given[] = {u"大文", u"小明", u"美玲", u"志強", u"淑芬", u"建華", u"麗華", u"家豪", u"俊傑", u"雅婷"};
    static const char16_t* posts[] = {u"經理", u"主任", u"職員", u"保安", u"工程師"};
    // r % 10 picks the surname and the next decimal digit picks the given name, so there are 100
    // distinct names. For example, r = 1234 gives surnames[4] + given[3].
    auto name = [&](unsigned r) {
        return QString::fromUtf16(surnames[r % 10]) + QString::fromUtf16(given[(r / 10) % 10]);
    };
    sqlite3_stmt* st = w.prepare(
        "insert into people (卡號,姓名,部門,身份證號,職務,rmno,sex,birthday,marriage,tel,hukou,company,fcz,nation,"
        "spouse,ssex,shukou,scompany,child1,child2,child3,others) "
        "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QByteArray hukou = QStringLiteral("廣東省廣州市天河區").toUtf8();
    const QByteArray company = QStringLiteral("華南電子科技有限公司").toUtf8();
    for (int i = 1; i <= people; ++i) {
        // One draw per person feeds every random column of that person. The spouse and child names
        // reuse the same draw divided by different amounts.
        const unsigned r = random();
        int c = 1;
        bind(st, c++, card(i));
        bind(st, c++, name(r).toUtf8());
        bind(st, c++, building(i));
        // Made of a fixed prefix, a part taken from r and a four-digit part taken from i (1000 to
        // 9999).
        bind(st, c++, "44010619" + QByteArray::number(700101 + r % 300000) + QByteArray::number(1000 + i % 9000));
        bind(st, c++, QString::fromUtf16(posts[r % 5]).toUtf8());
        bind(st, c++, QByteArray::number(1 + i % 30) + "-" + QByteArray::number(100 + i % 2000));
        bind(st, c++, QString::fromUtf16(r % 2 ? u"男" : u"女").toUtf8());
        // Adds up to 19999 days to 1950-01-01.
        bind(st, c++, QDate(1950, 1, 1).addDays(r % 20000).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
        bind(st, c++, QString::fromUtf16(r % 3 ? u"已婚" : u"未婚").toUtf8());
        bind(st, c++, "020-" + QByteArray::number(80000000 + r % 10000000));
        bind(st, c++, hukou);
        bind(st, c++, company);
        bind(st, c++, "穗房證字第" + QByteArray::number(1000000 + i) + "號");
        bind(st, c++, QString::fromUtf16(u"漢族").toUtf8());
        bind(st, c++, name(r / 100).toUtf8());
        bind(st, c++, QString::fromUtf16(r % 2 ? u"女" : u"男").toUtf8());
        bind(st, c++, hukou);
        bind(st, c++, company);
        bind(st, c++, name(r / 7).toUtf8());
        bind(st, c++, name(r / 11).toUtf8());
        bind(st, c++, name(r / 13).toUtf8());
        bind(st, c++, QString::fromUtf16(u"父母同住").toUtf8());
        w.run(st);
    }
    sqlite3_finalize(st);
    // Writes the same 20 values that building(i) cycles through, so every person's 部門 has a
    // matching department row.
    sqlite3_stmt* dep = w.prepare("insert into department values (?)");
    for (int b = 0; b < 20; ++b) {
        bind(dep, 1, building(b));
        w.run(dep);
    }
    sqlite3_finalize(dep);
}

void fillSwipes(Writer& w, qint64 swipes, std::mt19937& random)
{
    static const QByteArray flagIO[] = {QStringLiteral("鎖一進").toUtf8(), QStringLiteral("鎖一出").toUtf8(),
                                        QStringLiteral("鎖二進").toUtf8(), QStringLiteral("鎖二出").toUtf8()};
    sqlite3_stmt* st = w.prepare("insert into data (卡號,日期,時間,地址,flagIO,flag) values (?,?,?,?,?,?)");
    const QDate first(2025, 1, 1);
    const int days = first.daysInYear();
    qint64 written = 0;
    std::vector<int> minutes;
    // The days come from the year of 'first', so a leap year would give 366.
    for (int day = 0; day < days; ++day) {
        const QByteArray date = first.addDays(day).toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (int address = 0; address < 100; ++address) {
            // This controller's share of the day, its records in time order.
            const qint64 upTo = swipes * (static_cast<qint64>(day) * 100 + address + 1) / (static_cast<qint64>(days) * 100);
            minutes.clear();
            for (qint64 i = written; i < upTo; ++i)
                minutes.push_back(static_cast<int>(random() % 1440));
            // Sorting gives time order within each controller's day, matching how a collector
            // stores its records.
            std::sort(minutes.begin(), minutes.end());
            for (int m : minutes) {
                const int flag = static_cast<int>(random() % 4) + 1;
                bind(st, 1, card(static_cast<int>(random() % 1000) + 1));
                bind(st, 2, date);
                // Formats HH:mm:00 without a terminator, which is why the length passed is sizeof
                // time = 8. For example, m = 615 → "10:15:00".
                const char time[] = {char('0' + m / 600), char('0' + m / 60 % 10), ':', char('0' + m % 60 / 10),
                                     char('0' + m % 10), ':', '0', '0'};
                sqlite3_bind_text(st, 3, time, sizeof time, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 4, address);
                // flagIO[flag - 1] keeps the text of column 5 consistent with the number in column
                // 6.
                bind(st, 5, flagIO[flag - 1]);
                sqlite3_bind_int(st, 6, flag);
                w.run(st);
            }
            written = upTo;
        }
    }
    sqlite3_finalize(st);
}

}  // namespace

QString scaleDatabase(qint64 swipes, int people)
{
    // The folder comes from a build-time macro. The file name carries both sizes, so each pair of
    // arguments has its own cached file.
    QDir().mkpath(QStringLiteral(KESTROM_BENCH_DATA_DIR));
    const QString path = QDir(QStringLiteral(KESTROM_BENCH_DATA_DIR))
                             .filePath(QStringLiteral("scale-%1-%2.mdb").arg(swipes).arg(people));
    // A finished file is reused without checking its contents. Only the rename below ever creates
    // this name.
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    // Removes any leftover from an earlier run that stopped part way, so building always starts
    // from a new file.
    QFile::remove(partial);
    dbfile::createDatabaseFile(partial);
    {
        // The Writer closes the connection when this block ends, which happens before the rename.
        Writer w(partial);
        // Nothing here needs to survive a crash: a half-made file is made again.
        w.exec("pragma journal_mode=off; pragma synchronous=off; pragma cache_size=-262144");
        // Dropping the indexes before the inserts and recreating them afterwards avoids updating
        // them row by row.
        const QList<QByteArray> indexes = w.takeIndexes("data") + w.takeIndexes("people");
        // A fixed seed, with people drawn before swipes from the same generator, makes every build
        // produce identical rows. Changing that order changes the data.
        std::mt19937 random(20250101);
        w.exec("begin");
        fillPeople(w, people, random);
        fillSwipes(w, swipes, random);
        w.exec("commit");
        for (const QByteArray& index : indexes)
            w.exec(index);
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("could not name " + path.toStdString());
    return path;
}

namespace {

// The other query windows' rows, as said in the header; statements of the
// engine's own, for speed.
void fillQueryWindows(Writer& w, bool nulls)
{
    w.exec("pragma journal_mode=off; pragma synchronous=off; pragma cache_size=-262144");
    w.exec("begin");
    // Cross-joins each distinct swipe date with the first 1,000 cards. Text comparison works here
    // because the cards are zero-padded to six digits. A full-size file yields 365 × 1,000 rows.
    w.exec("insert into datakq (卡號,日期,姓名,部門,職務,時間1,時間2,時間3,時間4,late,leavee,absent,hrs) "
           "select p.卡號, d.日期, p.姓名, p.部門, p.職務, '08:00:00', '12:00:00', '13:00:00', '17:00:00', 0, 0, 0, 8 "
           "from (select distinct 日期 from data) as d, people as p where p.卡號 <= '001000' order by d.日期, p.卡號");
    // Gives each person two addresses 50 apart, so they never coincide. For example, rowid 3 → 11
    // and 61.
    w.exec("insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) "
           "select (people.rowid * 37 + k) % 100, 卡號, printf('%010d', people.rowid * 7919), 0, 0 "
           "from people, (select 0 as k union all select 50) order by people.rowid, k");
    // Covers even rowids only. The address is rowid % 100, and the date is rowid % 365 days after
    // the first day.
    w.exec("insert into dfaka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2,姓名,部門,日期) "
           "select rowid % 100, 卡號, printf('%010d', rowid * 7919), 0, 0, 姓名, 部門, "
           "date('2025-01-01', '+' || (rowid % 365) || ' days') from people where rowid % 2 = 0");
    if (nulls) {
        const char* const emptied[] = {"people", "datakq", "dfaka"};
        for (const char* table : emptied)
            w.exec(QByteArray("update ") + table + " set 部門 = null where 部門 in ('A座','B座','C座','D座','E座')");
        w.exec("update data set 地址 = null where 地址 < 10");
    }
    w.exec("commit");
}

}  // namespace

QString queryWindowsDatabase(bool nulls, qint64 swipes, int people)
{
    const QString source = scaleDatabase(swipes, people);
    // chopped(4) removes ".mdb", so "scale-N-M.mdb" becomes "scale-N-M-windows.mdb" or
    // "scale-N-M-windows-nulls.mdb".
    const QString path = source.chopped(4) + (nulls ? QStringLiteral("-windows-nulls.mdb") : QStringLiteral("-windows.mdb"));
    if (QFile::exists(path))
        return path;
    const QString partial = path + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source, partial))
        throw std::runtime_error("could not copy " + source.toStdString());
    {
        Writer w(partial);
        fillQueryWindows(w, nulls);
    }
    if (!QFile::rename(partial, path))
        throw std::runtime_error("could not name " + path.toStdString());
    return path;
}

// Matches by prefix, and atoll reads the rest, so "--swipes=5000" with name "--swipes=" gives
// 5000. Non-numeric text gives 0.
void takeSizeOption(int& argc, char** argv, const char* name, qint64& value)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0) {
            value = std::atoll(argv[i] + length);
            // Moves argc - i pointers, which includes the null at argv[argc], so argv stays
            // null-terminated. The --i rechecks the slot that just moved in.
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * static_cast<size_t>(argc - i));
            --argc;
            --i;
        }
    }
}

QString openScaleSite(qint64 swipes, int people) { return openSite(scaleDatabase(swipes, people)); }

// The static folder is created on the first call and shared by later calls. The old connection is
// closed before the link is replaced, and app::db is reopened through app::databaseFile() once the
// program folder points here.
QString openSite(const QString& database)
{
    static QTemporaryDir folder;
    app::db.Close();
    QFile::remove(folder.filePath(QStringLiteral("kestrom.mdb")));
    QFile::link(database, folder.filePath(QStringLiteral("kestrom.mdb")));
    platform::setProgramFolder(folder.path());
    app::db = jet::OpenDatabase(app::databaseFile());
    return folder.path();
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace benchdata
