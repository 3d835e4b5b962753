// Recordsets that read their rows by key as they move: the order of every
// kind of select, the meaning of EOF, BOF and RecordCount across reads,
// changes made between moves, and no lock held between calls.
#include "app.h"
#include "connection.h"
#include "dialect.h"
#include "orderedrows.h"
#include "recordset.h"
#include "selectparts.h"
#include "sqlvalue.h"
#include "testsupport.h"

#include <functional>
#include <memory>
#include <sqlite3.h>

using testsupport::ProgramFolderTest;

namespace {

QString card(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

TEST(SplitSelect, PlainSelectsAreSplitAndOthersRefused)
{
    struct Case {
        const char* select;
        bool plain;
        const char* refs;   // table refs joined by '|'
        const char* order;  // terms joined by '|', "-" marking descending
    };
    const Case cases[] = {
        {"select * from people", true, "people", ""},
        {"select * from people;", true, "people", ""},
        {"SELECT 卡號, 姓名 FROM people WHERE 部門='A座' ORDER BY clng(卡號) DESC", true, "people", "-clng(卡號)"},
        {"select people.姓名,data.* from data,people where data.卡號=people.卡號 order by data.日期,data.時間 desc",
         true, "data|people", "data.日期|-data.時間"},
        {"select p.姓名 from people as p, faka f where p.卡號=f.卡號", true, "p|f", ""},
        {"select * from \"user\" where sysname='a,b' order by \"sysname\"", true, "\"user\"", "\"sysname\""},
        {"select * from data where 卡號 in (select 卡號 from people order by 卡號)", true, "data", ""},
        {"select 'order by x' from people where 姓名='from'", true, "people", ""},
        {"select distinct 部門 from people", false, "", ""},
        {"select 部門, count(*) from people group by 部門", false, "", ""},
        {"select count(*) from data", false, "", ""},
        {"select max(日期) from data", false, "", ""},
        {"select * from people limit 5", false, "", ""},
        {"select * from faka left join people on faka.卡號=people.卡號", false, "", ""},
        {"select * from (select * from people)", false, "", ""},
        {"select 卡號 from people union select 卡號 from faka", false, "", ""},
        {"select * from people order by 部門 nulls last", false, "", ""},
        {"select 1", false, "", ""},
        {"select * from people; delete from people", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        const auto parts = jet::splitSelect(QString::fromUtf8(c.select));
        ASSERT_EQ(parts.has_value(), c.plain);
        if (!parts)
            continue;
        QStringList refs, order;
        for (const auto& t : parts->tables)
            refs << t.ref;
        for (const auto& t : parts->order)
            order << (t.descending ? "-" : "") + t.expression;
        EXPECT_EQ(refs.join('|'), QString::fromUtf8(c.refs));
        EXPECT_EQ(order.join('|'), QString::fromUtf8(c.order));
    }
}

class KeyedRecordsets : public ProgramFolderTest {
protected:
    static constexpr int people = 300;

    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        openSharedDb();
        app::db.BeginTrans();
        // Departments with gaps (Null) and ties, names out of card order.
        const QStringList departments{"A座", "b座", "", "C座", "a座"};
        for (int i = 1; i <= people; ++i) {
            const QString department = i % 7 == 0 ? QStringLiteral("null") : sql::text(departments[i % 5]);
            app::db.Execute(QStringLiteral("insert into people (卡號,姓名,部門) values (%1,%2,%3)")
                                .arg(sql::text(card(i)), sql::text(QStringLiteral("人%1").arg((i * 37) % people)),
                                     department));
            if (i % 3 == 0)
                app::db.Execute(QStringLiteral("insert into faka(地址,卡號,物理卡號,ctrl_state1,ctrl_state2) "
                                               "values('%1',%2,'0000000001',0,0)")
                                    .arg(i % 4)
                                    .arg(sql::text(card(i))));
        }
        app::db.CommitTrans();
    }

    // What the database itself returns for the select, through a handle of its own.
    QStringList truth(const QString& select, const QString& column) const
    {
        sqlite3* h = nullptr;
        EXPECT_EQ(sqlite3_open(file("kestrom.mdb").toUtf8().constData(), &h), SQLITE_OK);
        sqlite3_create_function(h, "clng", 1, SQLITE_UTF8, nullptr,
                                [](sqlite3_context* ctx, int, sqlite3_value** v) {
                                    sqlite3_result_int64(ctx, sqlite3_value_int64(v[0]));
                                },
                                nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(h, jet::toSqlite(select).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        int c = 0;
        while (c < sqlite3_column_count(st) && QString::fromUtf8(sqlite3_column_name(st, c)) != column)
            ++c;
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    }
};

TEST_F(KeyedRecordsets, EveryKindOfSelectWalksBothWaysInItsOwnOrder)
{
    // Over the index on 部門, a column that holds Null, the rows are read by
    // their sort values; without an index (姓名, clng) by row ids sorted once.
    ASSERT_EQ(scalar("select count(*) from sqlite_master where name='people_department'").toInt(), 1);
    // The sort terms leave no ties, so the database's order is the only one.
    const std::pair<const char*, const char*> selects[] = {
        {"select * from people order by 部門, 卡號", "卡號"},
        {"select * from people order by 部門 desc, 卡號", "卡號"},
        {"select * from people order by 部門, 卡號 desc", "卡號"},
        {"select * from people where 部門 <> 'b座' or 部門 is null order by 部門 desc, 卡號 desc", "卡號"},
        {"select 卡號, 姓名 from people order by 姓名", "姓名"},
        {"select * from people order by clng(卡號) desc", "卡號"},
        {"select distinct 部門 from people order by 部門", "部門"},
        {"select people.卡號 as card, people.部門, faka.地址 from people, faka where people.卡號=faka.卡號 "
         "order by faka.地址 desc, people.卡號",
         "card"},
        {"select * from fakapl order by 卡號 desc", "卡號"},
    };
    for (const auto& [select, column] : selects) {
        SCOPED_TRACE(select);
        const QStringList expected = truth(QString::fromUtf8(select), QString::fromUtf8(column));
        ASSERT_FALSE(expected.isEmpty());
        jet::Recordset rs = app::db.OpenRecordset(QString::fromUtf8(select));
        QStringList forward, backward;
        for (; !rs.Eof(); rs.MoveNext())
            forward << rs.Field(QString::fromUtf8(column)).toString();
        EXPECT_EQ(forward, expected);
        EXPECT_EQ(rs.RecordCount(), expected.size());
        for (rs.MoveLast(); !rs.Bof(); rs.MovePrevious())
            backward << rs.Field(QString::fromUtf8(column)).toString();
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, expected);
    }
}

TEST_F(KeyedRecordsets, EofBofAndRecordCountAtBothEnds)
{
    jet::Recordset rs = app::db.OpenRecordset("select * from people where 卡號 <= '000005' order by 卡號");
    EXPECT_FALSE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 1);
    rs.MoveNext();
    rs.MoveNext();
    EXPECT_EQ(rs.RecordCount(), 3);
    rs.MoveLast();
    EXPECT_EQ(rs.RecordCount(), 5);
    EXPECT_EQ(rs.Field("卡號").toString(), "000005");
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_FALSE(rs.Bof());
    EXPECT_THROW(rs.Field("卡號"), jet::DbError);
    rs.MovePrevious();
    EXPECT_EQ(rs.Field("卡號").toString(), "000005");
    rs.MoveFirst();
    rs.MovePrevious();
    EXPECT_TRUE(rs.Bof());
    EXPECT_FALSE(rs.Eof());
    EXPECT_THROW(rs.MovePrevious(), jet::DbError);
    rs.MoveNext();
    EXPECT_EQ(rs.Field("卡號").toString(), "000001");
    EXPECT_EQ(rs.RecordCount(), 5);

    // A find far into the rows counts the rows up to the one it found.
    jet::Recordset all = app::db.OpenRecordset("select * from people order by 卡號");
    all.FindFirst("卡號='000200'");
    EXPECT_EQ(all.RecordCount(), 200);
    all.MovePrevious();
    EXPECT_EQ(all.Field("卡號").toString(), "000199");
    all.MoveLast();
    EXPECT_EQ(all.RecordCount(), people);
}

TEST_F(KeyedRecordsets, SeekSeesRowsAddedOnTheSameConnection)
{
    jet::Recordset seeker = app::db.OpenRecordset("people", jet::dbOpenTable);
    seeker.SetIndex("primarykey");
    const std::pair<const char*, std::function<void()>> adds[] = {
        {"900001", [] { app::db.Execute("insert into people (卡號,姓名) values ('900001','經語句')"); }},
        {"900002",
         [] {
             jet::Recordset other = app::db.OpenRecordset("people", jet::dbOpenTable);
             other.AddNew();
             other.SetField("卡號", "900002");
             other.SetField("姓名", "經記錄集");
             other.Update();
         }},
        {"900003",
         [] {
             jet::Recordset other = app::db.OpenRecordset("select * from people where 卡號 > '8'");
             other.AddNew();
             other.SetField("卡號", "900003");
             other.Update();
         }},
    };
    for (const auto& [key, add] : adds) {
        SCOPED_TRACE(key);
        seeker.Seek("=", key);
        EXPECT_TRUE(seeker.NoMatch());
        add();
        seeker.Seek("=", key);
        ASSERT_FALSE(seeker.NoMatch());
        EXPECT_EQ(seeker.Field("卡號").toString(), key);
        // Moving on from a sought row goes on in the index's order.
        seeker.MovePrevious();
        EXPECT_LT(seeker.Field("卡號").toString(), QString::fromUtf8(key));
    }
    EXPECT_EQ(seeker.RecordCount(), people + 3);
}

TEST_F(KeyedRecordsets, EditAndDeleteOfARowFoundByFindFirst)
{
    jet::Recordset rs = app::db.OpenRecordset("select * from faka where 地址 >= 1 order by 地址, 卡號");
    rs.FindFirst("卡號='000150'");
    ASSERT_FALSE(rs.NoMatch());
    rs.Edit();
    rs.SetField("物理卡號", "0000000150");
    rs.Update();
    EXPECT_EQ(rs.Field("物理卡號").toString(), "0000000150");
    EXPECT_EQ(scalar("select 物理卡號 from faka where 卡號='000150'").toString(), "0000000150");

    rs.FindNext("物理卡號='0000000001'");
    ASSERT_FALSE(rs.NoMatch());
    const QString next = rs.Field("卡號").toString();
    rs.FindPrevious("卡號='000150'");
    ASSERT_FALSE(rs.NoMatch());
    rs.Delete();
    EXPECT_EQ(count("faka", "卡號='000150'"), 0);
    EXPECT_THROW(rs.Field("卡號"), jet::DbError);
    rs.MoveNext();
    EXPECT_EQ(rs.Field("卡號").toString(), next);
    rs.FindFirst("卡號='000150'");
    EXPECT_TRUE(rs.NoMatch());
    EXPECT_EQ(rs.Field("卡號").toString(), next);  // a find that fails stays where it was
}

TEST_F(KeyedRecordsets, ChangesByAnotherHandleShowAtTheNextMove)
{
    jet::Recordset table = app::db.OpenRecordset("people", jet::dbOpenTable);
    table.SetIndex("primarykey");
    jet::Recordset dynaset = app::db.OpenRecordset("select * from people order by 卡號");
    ASSERT_EQ(table.Field("卡號").toString(), "000001");
    ASSERT_EQ(dynaset.Field("卡號").toString(), "000001");

    jet::Database other = openDb();
    other.Execute("update people set 姓名='改過' where 卡號='000002'");
    other.Execute("delete * from people where 卡號='000003'");
    other.Execute("insert into people (卡號,姓名) values ('0000025','新來')");
    for (jet::Recordset* rs : {&table, &dynaset}) {
        rs->MoveNext();
        EXPECT_EQ(rs->Field("姓名").toString(), "改過");
    }
    // The table shows every row it holds now; the dynaset the rows it was opened with.
    table.MoveNext();
    EXPECT_EQ(table.Field("卡號").toString(), "0000025");
    table.MoveNext();
    EXPECT_EQ(table.Field("卡號").toString(), "000004");
    dynaset.MoveNext();
    EXPECT_EQ(dynaset.Field("卡號").toString(), "000004");

    // Rows a dynaset adds itself are among its rows.
    dynaset.AddNew();
    dynaset.SetField("卡號", "0000045");
    dynaset.Update();
    dynaset.MoveNext();
    EXPECT_EQ(dynaset.Field("卡號").toString(), "0000045");
    dynaset.MoveLast();
    EXPECT_EQ(dynaset.RecordCount(), people);  // one deleted, one added
}

TEST_F(KeyedRecordsets, RecordsetsLeftOpenHoldNoLockAgainstAnotherHandle)
{
    jet::Recordset table = app::db.OpenRecordset("people", jet::dbOpenTable);
    table.SetIndex("primarykey");
    table.Seek("=", "000100");
    jet::Recordset walked = app::db.OpenRecordset("select * from people order by 卡號");
    for (int i = 0; i < 20; ++i)
        walked.MoveNext();  // rows read ahead of the current one
    jet::Recordset sorted = app::db.OpenRecordset("select * from people order by clng(卡號) desc");
    jet::Recordset copied = app::db.OpenRecordset("select distinct 部門 from people");
    jet::Recordset view = app::db.OpenRecordset("select * from fakapl");

    // A raw handle waits for no lock: it fails at once if any is held.
    rawSql("begin immediate; insert into people (卡號,姓名) values ('990001','寫入'); commit");

    table.Seek("=", "990001");
    ASSERT_FALSE(table.NoMatch());
    EXPECT_EQ(table.Field("姓名").toString(), "寫入");
    walked.MoveNext();
    EXPECT_EQ(walked.Field("卡號").toString(), card(22));
}

}  // namespace

// Swipes joined to their holders, in long runs of rows alike on the first
// sort column: the swipes of a building, and a large block of swipes
// without an address.
class LongRuns : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        openSharedDb();
        app::db.Execute("with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) "
                        "insert into people (卡號,姓名,部門) select printf('%06d', i), '人' || (i % 4), "
                        "case when i % 4 = 0 then null else char(65 + i % 2) || '座' end from n");
        app::db.Execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                       "insert into data (卡號,日期,時間,地址,flagIO,flag) "
                                       "select printf('%06d', i % 40 + 1), date('2025-01-01', '+' || (i / 60) || ' days'), "
                                       "printf('%02d:%02d:00', i % 60 / 4 + 8, i % 4 * 15), "
                                       "case when i % 3 = 0 then null else i % 10 end, '鎖一進', 1 from n")
                            .arg(swipes));
        conn = std::make_shared<jet::Connection>(file("kestrom.mdb"));
    }

    // The engine's steps (in hundreds) one read of a page takes.
    qint64 stepsOf(const std::function<void()>& read) const
    {
        qint64 ticks = 0;
        sqlite3_progress_handler(conn->handle(), 100, [](void* n) { return ++*static_cast<qint64*>(n), 0; }, &ticks);
        read();
        sqlite3_progress_handler(conn->handle(), 0, nullptr, nullptr);
        return ticks;
    }

    static constexpr int swipes = 30000;
    std::shared_ptr<jet::Connection> conn;
};

// Every page, far into a long run of rows alike or at its start, costs what
// the first page costs: an order the engine would sort a run of at every
// read is read a group at a time; a read into a block of Nulls starts where
// its key stands. The rows are every row once, in the engine's order.
TEST_F(LongRuns, APageFarIntoALongRunCostsWhatTheFirstPageCosts)
{
    const QString select = "select people.姓名,people.部門,data.* from data,people where data.卡號=people.卡號 order by ";
    const char* const orders[][2] = {
        {"people.部門,data.日期,data.時間", "people.部門,data.日期,data.時間,data.rowid,people.rowid"},
        {"people.姓名,data.日期,data.時間", "people.姓名,data.日期,data.時間,data.rowid,people.rowid"},
        {"data.地址,data.日期,data.時間", "data.地址,data.日期,data.時間,data.rowid,people.rowid"},
        {"data.日期,data.時間,data.地址,data.卡號", "data.日期,data.時間,data.地址,data.卡號,data.rowid,people.rowid"},
    };
    constexpr int page = 200;
    // The first page and the dearest page, at the start or far into the rows.
    auto dearest = [&](const jet::OrderedRows& rows) {
        const auto walked = rows.walk(nullptr, page, swipes);
        EXPECT_EQ(walked.rows, swipes);
        const qint64 first = stepsOf([&] { rows.after(nullptr, page); });
        qint64 most = first;
        // As the grid reads a page: from the end of one to the end of the next.
        for (std::size_t at : {walked.marks.size() / 6, walked.marks.size() / 4, walked.marks.size() / 2, walked.marks.size() - 2})
            most = std::max(most, stepsOf([&] { rows.after(&walked.marks[at], page, &walked.marks[at + 1]); }));
        return std::pair(first, most);
    };
    const qint64 stored = dearest(jet::OrderedRows(conn, jet::toSqlite(select.chopped(10)), {})).second;
    for (const auto& [order, complete] : orders) {
        SCOPED_TRACE(order);
        jet::OrderedRows rows(conn, jet::toSqlite(select + QString::fromUtf8(order)), {});
        const auto [first, most] = dearest(rows);
        EXPECT_LE(most, first * 3) << "the first page " << first << ", the dearest " << most;
        // An order read a group at a time walks past the other groups' rows:
        // a page costs about a page's rows over its group's share (a
        // quarter here) more than in stored order.
        EXPECT_LE(most, stored * (rows.grouped() ? 5 : 3)) << "in stored order " << stored << ", in this order " << most;

        QStringList read, expected;
        for (auto part = rows.after(nullptr, 777); !part.empty(); part = rows.after(&part.back().key, 777))
            for (const jet::KeyedRow& row : part)
                read << QString::number(row.rowids[0]);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn->handle(),
                                     ("select data.rowid from data,people where data.卡號=people.卡號 order by "
                                      + QString::fromUtf8(complete)).toUtf8().constData(),
                                     -1, &st, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(st) == SQLITE_ROW)
            expected << QString::number(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        EXPECT_EQ(read, expected);
    }
}

// An order led by the holder's building or name, then the swipe's own
// columns, is read by key, forward and backward, every row once in the
// engine's order: the large groups by the day index, a building of one
// holder and the block without a building too, with rows empty on a later
// sort column, and a swipe moved to another day since it was first read.
TEST_F(LongRuns, AnOrderLedByTheHoldersColumnReadsEveryRowOnceBothWays)
{
    app::db.Execute("insert into people (卡號,姓名,部門) values ('000099','人9','小樓')");
    app::db.Execute("insert into data (卡號,日期,時間,地址,flagIO,flag) "
                    "select '000099', 日期, 時間, 地址, flagIO, flag from data where rowid % 500 = 0");
    app::db.Execute("update data set 時間=null where rowid % 11 = 0");
    const QString select = "select people.姓名,people.部門,data.* from data,people where data.卡號=people.卡號 order by ";
    for (const char* order : {"people.部門,data.日期,data.時間", "people.姓名,data.日期,data.時間"}) {
        SCOPED_TRACE(order);
        jet::OrderedRows rows(conn, jet::toSqlite(select + QString::fromUtf8(order)), {});
        EXPECT_TRUE(rows.grouped());
        auto engine = [&] {
            QVector<qint64> expected;
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(conn->handle(),
                                         ("select data.rowid from data,people where data.卡號=people.卡號 order by "
                                          + QString::fromUtf8(order) + ",data.rowid,people.rowid")
                                             .toUtf8()
                                             .constData(),
                                         -1, &st, nullptr),
                      SQLITE_OK);
            while (sqlite3_step(st) == SQLITE_ROW)
                expected << sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return expected;
        };
        auto bothWays = [&] {
            QVector<qint64> forward, backward;
            for (auto part = rows.after(nullptr, 333); !part.empty(); part = rows.after(&part.back().key, 333))
                for (const jet::KeyedRow& row : part)
                    forward << row.rowids[0];
            for (auto part = rows.before(nullptr, 333); !part.empty(); part = rows.before(&part.back().key, 333))
                for (const jet::KeyedRow& row : part)
                    backward.prepend(row.rowids[0]);
            const QVector<qint64> expected = engine();
            EXPECT_EQ(forward, expected);
            EXPECT_EQ(backward, expected);
            EXPECT_EQ(rows.walk(nullptr, 200, swipes * 2).rows, expected.size());
        };
        bothWays();
        // The last swipe of a building moved a day past the end of the rows.
        const auto last = rows.before(nullptr, 1);
        ASSERT_EQ(last.size(), 1u);
        rows.write(last.front(), rows.names().indexOf("日期"), QVariant(QDate(2031, 1, 1)));
        bothWays();
    }
}

// A page read from the end of one to the end of the next holds every row
// between, those Null on a later sort column among them, in every order.
TEST_F(LongRuns, EveryPageBetweenTwoKeysHoldsEveryRowBetween)
{
    app::db.Execute("update data set 時間=null where rowid % 7 = 0");
    const QString select = "select data.* from data,people where data.卡號=people.卡號 order by ";
    const char* const orders[] = {"data.日期,data.時間", "data.日期 desc,data.時間 desc", "people.部門,data.時間",
                                  "data.地址,data.日期,data.時間"};
    constexpr int page = 200;
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        jet::OrderedRows rows(conn, jet::toSqlite(select + QString::fromUtf8(order)), {});
        const auto walked = rows.walk(nullptr, page, swipes);
        ASSERT_EQ(walked.rows, swipes);
        QVector<qint64> read;
        for (const jet::KeyedRow& row : rows.after(nullptr, page, &walked.marks[0]))
            read << row.rowids[0];
        for (std::size_t i = 0; i + 1 < walked.marks.size(); ++i) {
            const auto part = rows.after(&walked.marks[i], page, &walked.marks[i + 1]);
            EXPECT_EQ(part.size(), std::size_t(page)) << "page " << i + 1;
            for (const jet::KeyedRow& row : part)
                read << row.rowids[0];
        }
        QVector<qint64> expected;
        for (auto part = rows.after(nullptr, 1000); !part.empty(); part = rows.after(&part.back().key, 1000))
            for (const jet::KeyedRow& row : part)
                expected << row.rowids[0];
        EXPECT_EQ(read, expected);
    }
}
