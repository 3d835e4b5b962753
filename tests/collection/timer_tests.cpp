// The menu's entries and the main window's collection timer open the
// collection windows, which collect from the simulator into data.
#include "collectionline.h"
#include "collectionminute.h"
#include "form2.h"
#include "frmzdcj.h"
#include "mainwindowtest.h"
#include "menuwindows.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Every test here starts with controllers at addresses 3 and 8 in the simulator, each holding 30
// sample records and each listed in doors. A run that reaches both therefore stores 60 rows in
// data, and a run that reaches one stores 30.
class CollectionEntries : public shelltest::MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // Serial waits are measured on serial::scaledClock(4) for the whole test. TearDown passes
        // nullptr back to setWaitClock, so the setting never carries over into the next test.
        serial::setWaitClock(serial::scaledClock(4));
        sim = std::make_unique<ctlsim::Simulator>(folder(), 1);
        for (int a : {3, 8}) {
            sim->addController(a);
            sim->edit(a, [a](ctlsim::Controller& c) { c.records = ctlsim::sampleRecords(a, 30); });
            app::db.Execute(QStringLiteral("insert into doors (地址) values (%1)").arg(a));
        }
        installMenuWindows();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the simulator goes first, then the wait
        // clock, then the base fixture.
        sim.reset();
        serial::setWaitClock(nullptr);
        MainWindowTest::TearDown();
    }
    std::unique_ptr<ctlsim::Simulator> sim;
};

TEST_F(CollectionEntries, TheTimerOpensTheUnattendedRunAtTheSetMinute) {
    // The cjtype row sets the unattended collection minute to 09:30. The tick at 09:29:40 falls
    // before that minute, so the simulator receives nothing.
    app::db.Execute("insert into cjtype values (1, '09:30')");
    menu* m = load();
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 29, 40)));
    m->Timer1_Timer();
    EXPECT_TRUE(sim->received().empty());
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 20)));
    m->Timer1_Timer();  // returns once the run has closed its window
    // There is one frame per controller, and the 60 rows are 30 from each. No modal window is left
    // behind, so the run closed its own window.
    EXPECT_EQ(sim->received().size(), 2u);
    EXPECT_EQ(count(QStringLiteral("data")), 60);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CollectionEntries, TheStatusBarKeepsWhatTheRunLeftUndoneUntilTheNextRun) {
    app::db.Execute("insert into cjtype values (1, '09:30')");
    menu* m = load();
    const QString company = m->Panel1->text();
    // The 0x11 exchanges are scripted in call order. The first (address 3) gets an empty Script
    // and answers normally; the second is silent.
    sim->scriptNext(0x11, ctlsim::Script{});
    ctlsim::Script silent;
    silent.silent = true;
    sim->scriptNext(0x11, silent);  // address 8
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5)));
    m->Timer1_Timer();
    // Only address 3's 30 records arrive. The status bar keeps the company name and appends the
    // 1/2 outcome, while the tooltip names the controller that gave no output.
    EXPECT_EQ(count(QStringLiteral("data")), 30);
    const QString text = m->Panel1->text();
    EXPECT_TRUE(text.startsWith(company)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" 自動采集: 1/2 台未能全部采集"))) << text.toStdString();
    EXPECT_TRUE(m->Panel1->toolTip().endsWith(QStringLiteral(" 自動采集: 門禁控制器 8: 沒有數据輸出!")))
        << m->Panel1->toolTip().toStdString();
    // Still there after another window came and went.
    m->setEntryEnabled(20, true);
    // Form2 is modal, so trigger() blocks until it closes. A zero-delay single shot fires inside
    // the dialog's own event loop and closes it with cdexit.
    QTimer::singleShot(0, m, [] {
        if (auto* w = qobject_cast<Form2*>(QApplication::activeModalWidget()))
            QTest::mouseClick(w->cdexit, Qt::LeftButton);
    });
    m->entry(20)->trigger();
    EXPECT_EQ(m->Panel1->text(), text);

    // The next day at the same minute both controllers answer. The total reaches 60 and the
    // earlier partial outcome is replaced by the all-collected text.
    setTime(QDateTime(QDate(2026, 12, 11), QTime(9, 30, 5)));
    m->Timer1_Timer();
    EXPECT_EQ(count(QStringLiteral("data")), 60);
    EXPECT_TRUE(m->Panel1->text().startsWith(company));
    EXPECT_TRUE(m->Panel1->text().endsWith(QStringLiteral(" 自動采集: 2 台門禁控制器已全部采集")))
        << m->Panel1->text().toStdString();
}

// On the smallest screen the program is made for, the outcome stands whole
// between the company name and the date; the tooltip has every controller.
TEST_F(CollectionEntries, TheStatusBarsOutcomeFitsBesideTheDate) {
    app::db.Execute("insert into cjtype values (1, '09:30')");
    menu* m = load();
    m->show();  // on the test's screen of 800 x 600
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    ctlsim::Script silent;
    silent.silent = true;
    sim->scriptNext(0x11, silent);
    sim->scriptNext(0x11, silent);
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5)));
    m->Timer1_Timer();
    // Pending events are processed so the status bar has been laid out before its widths are
    // measured.
    QCoreApplication::processEvents();
    const QString text = m->Panel1->text();
    // The whole outcome must fit inside Panel1's contents, and Panel1 must end before Panel2,
    // which holds the date, begins.
    EXPECT_LE(m->Panel1->fontMetrics().horizontalAdvance(text), m->Panel1->contentsRect().width())
        << text.toStdString();
    EXPECT_LE(m->Panel1->geometry().right(), m->Panel2->geometry().left());
    EXPECT_TRUE(m->Panel1->toolTip().endsWith(
        QStringLiteral(" 自動采集: 門禁控制器 3: 沒有數据輸出!; 門禁控制器 8: 沒有數据輸出!")))
        << m->Panel1->toolTip().toStdString();
}

TEST_F(CollectionEntries, MenuEntriesOpenBothCollections) {
    menu* m = load();
    EXPECT_FALSE(m->isEntryEnabled(24));  // built switched off
    m->setEntryEnabled(20, true);
    m->setEntryEnabled(24, true);
    bool inside = false;
    // The lambda is queued before trigger() because Form2 blocks. It picks address 8, collects
    // with cdok, then closes the dialog; inside proves the lambda actually ran.
    QTimer::singleShot(0, m, [&] {
        auto* w = qobject_cast<Form2*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->ctext->setCurrentText(QStringLiteral("8"));
        QTest::mouseClick(w->cdok, Qt::LeftButton);
        QTest::mouseClick(w->cdexit, Qt::LeftButton);
        inside = true;
    });
    m->entry(20)->trigger();
    EXPECT_TRUE(inside);
    // Entry 20 collected only address 8's 30 rows. After entry 24 runs, data holds all 60.
    EXPECT_EQ(count(QStringLiteral("data"), QStringLiteral("地址=8")), 30);
    m->entry(24)->trigger();
    EXPECT_EQ(count(QStringLiteral("data")), 60);
}

// Looks at the clock one after another, as the timer's ticks bring them:
// which find the minute due, and whether as one that had passed.
TEST(CollectionMinuteLooks, EachMinuteIsDueOnceInItOrAfterItPassedUnseen) {
    const QDate day(2026, 12, 10);
    const auto at = [&](int dayOffset, int h, int m, int s) { return QDateTime(day.addDays(dayOffset), QTime(h, m, s)); };
    struct Look {
        QDateTime now;
        const char* due;  // "" none, "in" in the minute, "missed" passed unseen
    };
    const struct {
        const char* what;
        const char* time;
        std::vector<Look> looks;
    } cases[] = {
        {"two ticks in the minute", "09:30", {{at(0, 9, 29, 40), ""}, {at(0, 9, 30, 5), "in"}, {at(0, 9, 30, 55), ""}, {at(1, 9, 30, 5), "in"}}},
        {"the loop held across it", "09:30", {{at(0, 9, 29, 40), ""}, {at(0, 9, 31, 50), "missed"}, {at(0, 9, 32, 40), ""}}},
        {"held for days", "09:30", {{at(0, 9, 29, 40), ""}, {at(3, 8, 0, 0), "missed"}, {at(3, 9, 30, 30), "in"}}},
        {"across midnight", "23:59", {{at(0, 23, 58, 50), ""}, {at(1, 0, 0, 40), "missed"}}},
        {"at midnight", "00:00", {{at(0, 23, 59, 30), ""}, {at(1, 0, 0, 20), "in"}}},
        {"clock set back past it", "09:30", {{at(0, 21, 0, 0), ""}, {at(0, 9, 29, 0), ""}, {at(0, 9, 30, 10), "in"}}},
        {"manual collection", "0", {{at(0, 9, 29, 40), ""}, {at(0, 9, 30, 10), ""}, {at(1, 9, 31, 0), ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CollectionMinute minute;
        // Each case starts the tracker 50 seconds before its first look. The looks then run in
        // order on one CollectionMinute, so each result depends on the looks before it.
        minute.restart(c.looks.front().now.addSecs(-50));
        for (const Look& l : c.looks) {
            const auto due = minute.look(QString::fromLatin1(c.time), l.now);
            // An empty result is written as "". Otherwise the missed flag chooses between "missed"
            // and "in".
            const QString found = !due ? QString() : due->missed ? QStringLiteral("missed") : QStringLiteral("in");
            EXPECT_EQ(found, QString::fromLatin1(l.due)) << l.now.toString(Qt::ISODate).toStdString();
            if (due) {
                // Any due result carries the set minute itself. For example, the look at 09:31:50
                // that found 09:30 passed still reports 09:30.
                EXPECT_EQ(due->minute.time().toString(QStringLiteral("HH:mm")), QString::fromLatin1(c.time));
            }
        }
    }
}

}  // namespace
