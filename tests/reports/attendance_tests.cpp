// Attendance processing: swipes in, one attendance row per card and day out,
// as the operator starts it from the window.
#include "app.h"
#include "attendance.h"
#include "attendancefixture.h"
#include "frmkqzl.h"
#include "pickbyselect.h"
#include "recordset.h"
#include "workwatch.h"

#include <QDateEdit>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>

namespace {

using reportstest::addPerson;
using reportstest::addSwipe;
using reportstest::kqDump;
using reportstest::kqRow;

// Four fixed days that the tests name instead of spelling dates: monday, wednesday and the weekend
// pair, all inside one monday-to-sunday run, so a single run covers every case below.
const QDate monday(2026, 3, 2);
const QDate wednesday(2026, 3, 4);
const QDate saturday(2026, 3, 7);
const QDate sunday(2026, 3, 8);

// Parses "HH:mm" only, so every expected and swiped time it builds has zero seconds.
QTime at(const char* hhmm) { return QTime::fromString(QString::fromLatin1(hhmm), QStringLiteral("HH:mm")); }

// Empty subclass that gives these tests the name Attendance; db, dialogs, runWindow, count, file
// and openDb, used unqualified below, come from the fixture.
class Attendance : public reportstest::AttendanceTest {};

// Periods 08:30-11:30 and 13:30-17:30; "-" is a missing time.
struct Case {
    const char* what;
    QDate day;
    std::vector<const char*> swipes;
    // t1 and t2 are the morning in and out, t3 and t4 the afternoon in and out, as the cases below
    // fill them.
    const char* t1;
    const char* t2;
    const char* t3;
    const char* t4;
    double hrs;
    // late and leavee are minutes; the first case shows late summed over both halves (10 + 5)
    // while the afternoon's leave-early of 20 stands alone.
    int late, leavee, absent;
};

// Hours come from the swipes themselves, not clamped to the periods, each half rounded to
// hundredths: for the early-in case, 08:25-11:35 is 190 min or 3.17, 13:20-17:40 is 260 min or
// 4.33, summing to 7.50. A first swipe in the lunch break fills t1 and t3 alike, is late by 12:00
// - 08:30 = 210, and the lost morning is 180 absent. The two weekend days show zero absent in
// every case.
const Case cases[] = {
    {"a full day, the afternoon's leave-early replacing the morning's", wednesday,
     {"08:40", "11:20", "13:35", "17:10"}, "08:40", "11:20", "13:35", "17:10", 6.25, 15, 20, 0},
    {"the morning only", wednesday, {"08:40", "11:20"}, "08:40", "11:20", "-", "-", 2.67, 10, 10, 480},
    {"early in, late out both halves", monday, {"08:25", "11:35", "13:20", "17:40"}, "08:25", "11:35", "13:20",
     "17:40", 7.50, 0, 0, 0},
    {"one lunch swipe and an afternoon swipe before its end", monday, {"08:20", "10:00", "12:10", "14:00", "17:35"},
     "08:20", "12:10", "14:00", "17:35", 7.41, 30, 0, 0},
    {"one lunch swipe and none in the afternoon before its end", monday, {"08:20", "10:00", "12:10", "17:35"},
     "08:20", "10:00", "12:10", "17:35", 7.09, 0, 90, 0},
    {"first swipe in the lunch break", monday, {"12:00", "17:40"}, "12:00", "-", "12:00", "17:40", 5.67, 210, 0, 180},
    {"first swipe just before the afternoon", monday, {"13:25", "17:35"}, "13:25", "-", "13:25", "17:35", 4.17, 295,
     0, 180},
    {"first swipe exactly at the afternoon start", monday, {"13:30", "17:40"}, "-", "-", "13:30", "17:40", 4.17, 0, 0,
     180},
    {"a single swipe after the end", monday, {"17:45"}, "-", "-", "-", "17:45", 0, 0, 0, 420},
    {"two swipes after the end: the earlier", monday, {"17:35", "17:50"}, "-", "-", "-", "17:35", 0, 0, 0, 420},
    {"no lunch swipe among several morning ones: the latest", monday, {"08:20", "09:00", "11:00"}, "08:20", "11:00",
     "-", "-", 2.67, 0, 30, 480},
    {"afternoon in with no later swipe", monday, {"08:30", "11:30", "14:00"}, "08:30", "11:30", "14:00", "-", 3.00,
     30, 0, 240},
    {"the morning only, on a Saturday", saturday, {"08:40", "11:20"}, "08:40", "11:20", "-", "-", 2.67, 10, 10, 0},
    {"first swipe in the lunch break, on a Saturday", saturday, {"12:00", "17:40"}, "12:00", "-", "12:00", "17:40",
     5.67, 210, 0, 0},
    {"a single swipe after the end, on a Sunday", sunday, {"17:45"}, "-", "-", "-", "17:45", 0, 0, 0, 0},
    {"a full day on a Sunday", sunday, {"08:40", "11:20", "13:35", "17:10"}, "08:40", "11:20", "13:35", "17:10", 6.25,
     15, 20, 0},
};

// A missing time is stored as midnight, the same value that makes a midnight-only swipe count as
// no time at all.
QTime expectedTime(const char* text) { return QString::fromLatin1(text) == "-" ? QTime(0, 0) : at(text); }

TEST_F(Attendance, EachDayOfSwipesGivesItsTimesAndFigures)
{
    // One transaction around all the inserts, committed before the window runs, so the run reads
    // the whole table.
    db.BeginTrans();
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own zero-padded card, 1 becoming "000001"; the check loop below
        // rebuilds the same numbers in the same order.
        const QString card = QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'));
        addPerson(db, card);
        int i = 0;
        // Lock, direction and controller play no part.
        for (const char* s : c.swipes) {
            // Lock cycles 1 to 4 and the last argument rises per swipe, so the expected rows also
            // show that neither field changes the result.
            addSwipe(db, card, c.day, at(s), i % 4 + 1, 10 + i);
            ++i;
        }
    }
    db.CommitTrans();

    // Processes monday to sunday, which holds every case's day.
    runWindow(monday, sunday);

    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString card = QStringLiteral("%1").arg(++n, 6, 10, QLatin1Char('0'));
        // Each case has its own card and a single day, so this row is the only one for it and must
        // exist.
        const auto row = kqRow(db, card, c.day);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->t1, expectedTime(c.t1));
        EXPECT_EQ(row->t2, expectedTime(c.t2));
        EXPECT_EQ(row->t3, expectedTime(c.t3));
        EXPECT_EQ(row->t4, expectedTime(c.t4));
        EXPECT_EQ(row->hrs, c.hrs);  // exactly: kept in hundredths
        EXPECT_EQ(row->late, c.late);
        EXPECT_EQ(row->leavee, c.leavee);
        EXPECT_EQ(row->absent, c.absent);
        // The holder's name is expected to carry the card's last two digits, so card 000012 ends
        // in 12; this ties each row to its own holder.
        EXPECT_EQ(row->name, QStringLiteral("歐陽志明") + card.right(2));
        EXPECT_EQ(row->building, "東方廣場第二座");
        EXPECT_EQ(row->post, "保安主任");
    }
    // Exactly one row per case, so no stray rows for other days or cards.
    EXPECT_EQ(count("datakq"), int(std::size(cases)));
    // A clean run raises no dialog at all.
    EXPECT_TRUE(dialogs.messages.empty());
    // 2.67 + 3.58 shows as 6.25, and the database finds it as 6.25.
    EXPECT_EQ(count("datakq", "hrs = 6.25"), 2);
}

TEST_F(Attendance, RowsOnlyForPeopleAndDaysWithSwipes)
{
    addPerson(db, "000001");
    addSwipe(db, "000001", monday, at("08:30"));
    addSwipe(db, "000001", wednesday, at("17:40"));
    addSwipe(db, "000002", monday, at("08:30"));  // nobody holds this card
    addSwipe(db, "000001", wednesday.addDays(30), at("08:30"));  // outside the range
    addSwipe(db, "000003", monday, QTime(0, 0));  // only a swipe at midnight: no time at all
    // Card 000003 does get a holder, so the missing row below is due to its midnight-only swipe,
    // not to lacking a holder.
    addPerson(db, "000003");

    Frmkqzl w;
    runWindow(w, monday, sunday);

    EXPECT_EQ(count("datakq"), 2);
    EXPECT_TRUE(kqRow(db, "000001", monday));
    EXPECT_TRUE(kqRow(db, "000001", wednesday));
    // The day between the two swiped days gets no empty row.
    EXPECT_FALSE(kqRow(db, "000001", monday.addDays(1)));
    // One step per card with a holder; the bar is gone at the end.
    EXPECT_EQ(w.Prg->maximum(), 3);
    EXPECT_EQ(w.Prg->value(), 2);
    EXPECT_FALSE(w.Prg->isVisible());
    // The start button is enabled again after the run.
    EXPECT_TRUE(w.Command1->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Attendance, RunningAgainGivesTheSameRowsWithTheHolderAsNow)
{
    // Two cards, two days, four swipes each: four rows expected.
    for (const char* card : {"000001", "000002"}) {
        addPerson(db, card);
        for (const QDate& d : {monday, wednesday})
            for (const char* t : {"08:31", "11:29", "13:40", "17:20"})
                addSwipe(db, card, d, at(t));
    }
    runWindow(monday, sunday);
    const QStringList once = kqDump(db);
    ASSERT_EQ(once.size(), 4);
    // A second run over the same range must give identical rows, not duplicates.
    runWindow(monday, sunday);
    EXPECT_EQ(kqDump(db), once);

    // Renames 000002's holder and removes 000001's; the third run must drop 000001's rows though
    // its swipes remain, and copy the holder's current name, department and post.
    db.Execute("update people set 姓名='陳大文', 部門='海景花園', 職務='經理' where 卡號='000002'");
    db.Execute("delete * from people where 卡號='000001'");
    runWindow(monday, sunday);
    EXPECT_FALSE(kqRow(db, "000001", monday));
    EXPECT_FALSE(kqRow(db, "000001", wednesday));
    const auto row = kqRow(db, "000002", wednesday);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, "陳大文");
    EXPECT_EQ(row->building, "海景花園");
    EXPECT_EQ(row->post, "經理");
}

TEST_F(Attendance, ARangeWhoseSwipesWerePurgedKeepsItsRows)
{
    addPerson(db, "000001");
    for (const char* t : {"08:40", "11:20", "13:35", "17:10"}) {
        addSwipe(db, "000001", monday, at(t));
        addSwipe(db, "000001", wednesday, at(t));
    }
    runWindow(monday, sunday);
    const QStringList before = kqDump(db);
    ASSERT_EQ(before.size(), 2);

    // Removing one day's swipes, then all swipes, must not remove rows already built: a day with
    // no swipes keeps its rows.
    db.Execute("delete * from data where 日期 = #2026-03-02#");
    runWindow(monday, sunday);
    EXPECT_EQ(kqDump(db), before);
    db.Execute("delete * from data");
    runWindow(monday, sunday);
    EXPECT_EQ(kqDump(db), before);
}

// Run again after swipes went: a day that still has swipes is built anew
// from them alone, whoever's rows it held; a day left without any swipe
// keeps its rows as they stand.
TEST_F(Attendance, ARunAgainRebuildsEveryDayThatStillHasSwipesAndKeepsTheOthers)
{
    // 400 cards on five weekdays with four swipes each, so 8000 swipes and 2000 rows.
    const int cards = 400;
    const QDate tuesday = monday.addDays(1), thursday = monday.addDays(3), friday = monday.addDays(4);
    const QString numbers = QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) ")
                                .arg(cards);
    // The recursive CTE yields 1 to 400; crossing it with five days and four times makes every
    // card's swipes in one statement, far faster than per-row inserts.
    jet::ExecuteScript(file("kestrom.mdb"),
                       numbers
                           + "insert into data (卡號, 日期, 時間, 地址, flag) "
                             "select printf('%06d', i), d.column1, t.column1, 1 + i % 4, 1 + i % 4 from n, "
                             "(values ('2026-03-02'), ('2026-03-03'), ('2026-03-04'), ('2026-03-05'), ('2026-03-06')) d, "
                             "(values ('08:25:00'), ('11:35:00'), ('13:20:00'), ('17:40:00')) t;"
                           + numbers
                           + "insert into people (卡號, 姓名, 部門, 職務) "
                             "select printf('%06d', i), '歐陽志明' || i, '東方廣場第二座', '保安主任' from n;");
    runWindow(monday, sunday);
    ASSERT_EQ(count("datakq"), cards * 5);
    const auto built = kqRow(db, "000008", tuesday);
    ASSERT_TRUE(built);

    // Three kinds of loss: 000007 loses tuesday, 000010 loses every day, and thursday loses every
    // card.
    db.Execute("delete * from data where 卡號='000007' and 日期=#2026-03-03#");  // one card-day
    db.Execute("delete * from data where 卡號='000010'");                       // a card's every day
    db.Execute("delete * from data where 日期=#2026-03-05#");                   // a whole day
    // Rows edited in the attendance list since.
    for (const char* day : {"2026-03-03", "2026-03-05"})
        db.Execute(QStringLiteral("update datakq set 時間1=#09:59:00#, late=89 where 卡號='000008' and 日期=#%1#")
                       .arg(QString::fromLatin1(day)));
    // Expected: 000007's tuesday row goes because tuesday still has others' swipes; 000008's
    // edited tuesday row is rebuilt; thursday, with no swipes left, keeps all 400 rows, the edit
    // included.
    runWindow(monday, sunday);

    EXPECT_FALSE(kqRow(db, "000007", tuesday));
    EXPECT_TRUE(kqRow(db, "000007", monday));
    for (const QDate& d : {monday, tuesday, wednesday, friday})
        EXPECT_FALSE(kqRow(db, "000010", d)) << d.toString().toStdString();
    EXPECT_TRUE(kqRow(db, "000010", thursday));
    const auto rebuilt = kqRow(db, "000008", tuesday);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->t1, built->t1);
    EXPECT_EQ(rebuilt->late, built->late);
    const auto kept = kqRow(db, "000008", thursday);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->t1, at("09:59"));
    EXPECT_EQ(kept->late, 89);
    EXPECT_EQ(count("datakq", "日期=#2026-03-05#"), cards);
    // 2000 less 000007's one row and 000010's four rebuilt days; its thursday row survives.
    EXPECT_EQ(count("datakq"), cards * 5 - 1 - 4);
}

TEST_F(Attendance, WithoutWorkingHoursNothingRunsUntilTheWindowOpensAgain)
{
    addPerson(db, "000001");
    addSwipe(db, "000001", monday, at("08:40"));
    db.Execute("insert into datakq (卡號,日期,late) values ('000001',#2026-03-02#,99)");
    // Emptying owt removes the working hours the processing depends on.
    db.Execute("delete * from owt");
    {
        Frmkqzl w;
        runWindow(w, monday, sunday);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{"請先設置上下班時間！"});
        EXPECT_EQ(dialogs.messages[0].style, 0);
        EXPECT_FALSE(w.Command1->isEnabled());
        EXPECT_FALSE(w.Prg->isVisible());
    }
    // The refused run leaves the existing row, late 99, untouched.
    EXPECT_EQ(kqDump(db).size(), 1);
    EXPECT_EQ(kqRow(db, "000001", monday)->late, 99);

    // Restoring the hours lets a fresh window's load enable the start button again.
    reportstest::setWorkingHours(db);
    Frmkqzl again;
    ASSERT_TRUE(again.Form_Load());
    EXPECT_TRUE(again.Command1->isEnabled());
}

TEST_F(Attendance, AStartAfterTheEndIsRefused)
{
    addPerson(db, "000001");
    addSwipe(db, "000001", monday, at("08:40"));
    // Start after end: one message and no rows written.
    runWindow(wednesday, monday);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"前一個日期不能大于后一個日期，請重新選擇日期！"});
    EXPECT_EQ(count("datakq"), 0);
}

TEST_F(Attendance, AFailureHalfWayLeavesTheAttendanceAsItWas)
{
    for (int i = 1; i <= 6; ++i) {
        const QString card = QStringLiteral("00000%1").arg(i);
        addPerson(db, card);
        addSwipe(db, card, monday, at("08:40"));
        addSwipe(db, card, monday, at("11:20"));
    }
    db.Execute("insert into datakq (卡號,日期,late) values ('000002',#2026-03-02#,99)");
    const QStringList before = kqDump(db);
    // The trigger aborts the fifth card's insert partway through the run.
    jet::ExecuteScript(file("kestrom.mdb"), "create trigger refuse before insert on datakq when new.卡號='000005' "
                                            "begin select raise(abort, 'disk I/O error'); end;");

    runWindow(monday, sunday);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("disk I/O error"));
    // The whole run rolls back: earlier cards' inserts are gone and the old row with late 99 is
    // back.
    EXPECT_EQ(kqDump(db), before);

    jet::ExecuteScript(file("kestrom.mdb"), "drop trigger refuse;");
    runWindow(monday, sunday);
    EXPECT_EQ(count("datakq"), 6);
    // With the trigger gone the run succeeds and recomputes 000002's late from 08:40 as 10.
    EXPECT_EQ(kqRow(db, "000002", monday)->late, 10);
}

TEST_F(Attendance, TheWindowRepaintsButTakesNoSecondRunOrCloseMeanwhile)
{
    db.BeginTrans();
    for (int i = 0; i < 2000; ++i) {
        const QString card = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        addPerson(db, card);
        addSwipe(db, card, monday, at("08:40"));
    }
    db.CommitTrans();
    // Records each working notice text shown while it lives.
    testsupport::WorkWatch watch;
    Frmkqzl w;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    w.DTP1->setDate(monday);
    w.DTP2->setDate(monday);
    bool seen = false;
    // Ticks every 5 ms while the click below runs the processing, so it sees the window mid-run.
    QTimer look;  // once the run is under way
    QObject::connect(&look, &QTimer::timeout, &w, [&] {
        if (seen || !w.Prg->isVisible())
            return;
        seen = true;
        EXPECT_EQ(w.Prg->maximum(), 2000);
        EXPECT_FALSE(w.Command1->isEnabled());
        EXPECT_EQ(app::collectionHolder(), "考勤數據整理");  // no unattended collection during the run
        // A second click, a close and Escape during the run must all be ignored.
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        w.close();
        QTest::keyClick(&w, Qt::Key_Escape);
    });
    look.start(5);
    // Returns only after the run, which is why seen can be checked straight after.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(app::collectionHeld());
    EXPECT_EQ(count("datakq"), 2000);
    // A single notice text proves the second click started no second run.
    EXPECT_EQ(watch.seen, QStringList{"正在整理考勤數據，請稍候…"});
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Attendance, OpensOnThisMonthSoFarAndTellsWhenTheFileIsMissing)
{
    {
        Frmkqzl w;
        ASSERT_TRUE(w.Form_Load());
        const QDate today = QDate::currentDate();
        EXPECT_EQ(w.DTP1->date(), QDate(today.year(), today.month(), 1));
        EXPECT_EQ(w.DTP2->date(), today);
        EXPECT_FALSE(w.Prg->isVisible());
        EXPECT_EQ(w.windowTitle(), "考勤數据整理");
    }
    // Every handle on the file is closed before it is removed.
    db.Close();
    jet::CloseDefaultWorkspace();
    ASSERT_TRUE(QFile::remove(file("kestrom.mdb")));
    Frmkqzl w;
    EXPECT_FALSE(w.Form_Load());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("kestrom.mdb"));
}

// More cards and a range of more days than a 16-bit counter holds.
TEST_F(Attendance, NoLimitOnTheNumberOfCardsOrDays)
{
    // 33000 cards exceed 32767, and a 1930-2029 range spans about 36500 days, both past a signed
    // 16-bit count.
    const int cards = 33000;
    // Every card swipes; a holder for every thousandth and the last few.
    jet::ExecuteScript(file("kestrom.mdb"),
                       QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                      "insert into data (卡號, 日期, 時間, 地址, flag) "
                                      "select printf('%06d', i), '2026-03-02', '08:40:00', 1, 1 from n;"
                                      "insert into people (卡號, 姓名) select 卡號, 'p' || 卡號 from data "
                                      "where 卡號 % 1000 = 0 or 卡號 > '032990';")
                           .arg(cards));
    // Swipes at both far ends of the range for the one card that also swiped on monday.
    addSwipe(db, "000001", QDate(1931, 5, 4), at("08:40"));
    addSwipe(db, "000001", QDate(2029, 5, 4), at("08:40"));
    addPerson(db, "000001");
    Frmkqzl w;
    runWindow(w, QDate(1930, 1, 1), QDate(2029, 12, 31));
    EXPECT_TRUE(dialogs.messages.empty());
    // The maximum counts every distinct swiping card, holders or not.
    EXPECT_EQ(w.Prg->maximum(), cards);
    // 33 thousandth cards, 032991 to 032999 for 9 more since 033000 is already a thousandth, plus
    // 000001's three days: 45 rows.
    EXPECT_EQ(count("datakq"), 33 + 9 + 3);
    EXPECT_TRUE(kqRow(db, "033000", monday));
    EXPECT_TRUE(kqRow(db, "032991", monday));
    EXPECT_TRUE(kqRow(db, "000001", QDate(1931, 5, 4)));
    EXPECT_TRUE(kqRow(db, "000001", QDate(2029, 5, 4)));
}

// The indexed run gives the rows the plain select-per-pick run gives, on
// days of many swipes around every boundary, in every lock and direction,
// some twice in a minute.
TEST_F(Attendance, GivesTheRowsOfOneSelectPerPick)
{
    // A fixed seed makes the random data the same on every run.
    QRandomGenerator random(20260302);
    const std::vector<QTime> boundaries = {at("08:30"), at("11:30"), at("13:30"), at("17:30"), QTime(0, 0)};
    db.BeginTrans();
    for (int c = 1; c <= 40; ++c) {
        // Cards 000037, 000074 and on; every ninth one, four of forty, has no holder.
        const QString card = QStringLiteral("%1").arg(c * 37, 6, 10, QLatin1Char('0'));
        if (c % 9 != 0)
            addPerson(db, card);
        for (int d = 0; d < 14; ++d) {
            const int swipes = random.bounded(9);
            for (int s = 0; s < swipes; ++s) {
                // A boundary shifted -2 to +2 minutes, midnight included, so times straddle each
                // edge; one in three is replaced by a random time from 06:00 to 19:59.
                QTime t = boundaries[random.bounded(int(boundaries.size()))].addSecs(60 * (random.bounded(5) - 2));
                if (random.bounded(3) == 0)
                    t = QTime(6 + random.bounded(14), random.bounded(60));
                // Days start two before monday and run past the range's end, so some swipes fall
                // outside it.
                addSwipe(db, card, monday.addDays(d - 2), t, random.bounded(4) + 1, random.bounded(100));
            }
        }
    }
    // Rows outside the range stay in both runs.
    db.Execute("insert into datakq (卡號,日期,late) values ('000037',#2026-02-27#,99)");
    db.CommitTrans();
    // Closed before copying so the copy holds the committed data.
    db.Close();
    const QString copy = file("bypick.mdb");
    ASSERT_TRUE(QFile::copy(file("kestrom.mdb"), copy));

    runWindow(monday, monday.addDays(9));
    {
        jet::Database other = jet::OpenDatabase(copy);
        // Scoped so the other database is closed before both are reopened.
        pickbyselect::run(other, monday, monday.addDays(9));
    }
    db = openDb();
    jet::Database other = jet::OpenDatabase(copy);
    const QStringList indexed = kqDump(db);
    // Over 250 rows keeps the comparison from passing on near-empty output.
    EXPECT_GT(indexed.size(), 250);
    EXPECT_EQ(indexed, kqDump(other));
}

TEST(Figures, HalfDaysRoundedEachByItself)
{
    const attendance::WorkingHours h{at("08:30"), at("11:30"), at("13:30"), at("17:30")};
    // 08:00-08:01 is 0.0167 h, 0.02 rounded; twice 0.02 is 0.04, not 0.03.
    const attendance::DayTimes t{at("08:00"), at("08:01"), at("14:00"), at("14:01")};
    EXPECT_EQ(attendance::figures(t, h, monday).hundredths, 4);
    // The seconds of a time play no part in its minutes.
    const attendance::DayTimes s{QTime(8, 40, 59), QTime(11, 20, 1), QTime(0, 0), QTime(0, 0)};
    const attendance::Figures f = attendance::figures(s, h, monday);
    EXPECT_EQ(f.late, 10);
    EXPECT_EQ(f.leavee, 10);
    // 08:40 to 11:20 is 160 minutes, 2.67 hours, 10 late and 10 early.
    EXPECT_EQ(f.hundredths, 267);
}

}  // namespace
