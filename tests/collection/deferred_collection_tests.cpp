// The collection minute while the operator is inside another window: a
// print's staging, an attendance run, a lock monitor kept open all day.
// Every record the controllers held is in data afterwards, and the outcome
// says when the run had to wait and for what.
#include "attendancefixture.h"
#include "boundgrid.h"
#include "frames.h"
#include "form2.h"
#include "frmcdt.h"
#include "frmdoors.h"
#include "frmfk.h"
#include "frmkqzl.h"
#include "frmque.h"
#include "frmssjsn.h"
#include "frmssxx.h"
#include "frmsysinf.h"
#include "frmzdcj.h"
#include "mainwindowtest.h"
#include "menuwindows.h"
#include "records.h"
#include "reportcontrol.h"
#include "runlog.h"
#include "simulator.h"
#include "sqlvalue.h"
#include "wait.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {

class DeferredCollection : public shelltest::MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        serial::setWaitClock(serial::scaledClock(4));
        sim = std::make_unique<ctlsim::Simulator>(folder(), 1);
        for (int a = 1; a <= 4; ++a) {
            sim->addController(a);
            sim->edit(a, [a](ctlsim::Controller& c) { c.records = ctlsim::sampleRecords(a, 200); });
            app::db.Execute(QStringLiteral("insert into doors (地址,dtype1,dtype2) values (%1,'玻','鐵')").arg(a));
        }
        app::db.Execute("insert into cjtype values (1, '09:30')");
        installMenuWindows();
        QFile::copy(QStringLiteral(KESTROM_REPORT_TEMPLATES "/drda2.rpt"), file(QStringLiteral("drda2.rpt")));
        report::setPreviewHandler([](const report::ReportControl&) {});
    }
    void TearDown() override
    {
        report::setPreviewHandler({});
        sim.reset();
        serial::setWaitClock(nullptr);
        MainWindowTest::TearDown();
    }

    // The records the controllers hold, as data keeps them: one row each.
    int heldRecords()
    {
        QSet<QString> distinct;
        for (int a = 1; a <= 4; ++a)
            for (const ctlsim::Record& r : sim->controller(a).records)
                distinct << QStringLiteral("%1 %2 %3 %4").arg(a).arg(r.card, r.when.toString("yyyy-MM-dd HH:mm")).arg(r.flag);
        return int(distinct.size());
    }
    int collected() const { return count("data", "地址 between 1 and 4"); }
    QStringList logLines() const
    {
        QFile f(collection::runLogFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    static bool waitUntil(const std::function<bool()>& done, int ms = 60000) { return QTest::qWaitFor(done, ms); }

    // The main window as the log-in loads it, its ticks brought by the test.
    menu* loadWithoutTicks()
    {
        menu* m = load();
        m->Timer1->stop();
        return m;
    }

    std::unique_ptr<ctlsim::Simulator> sim;
};

// Records of a full-length realistic kind for the query to list and stage.
void fillSwipes(jet::Database& db, int swipes)
{
    const QDate first(2026, 11, 1);
    db.BeginTrans();
    for (int p = 0; p < 300; ++p)
        db.Execute(QStringLiteral("insert into people (卡號,姓名,部門,職務) values ('%1','住戶%2','東方廣場第二座','住戶')")
                       .arg(p + 1, 6, 10, QLatin1Char('0'))
                       .arg(p));
    for (int i = 0; i < swipes; ++i)
        db.Execute(QStringLiteral("insert into data (卡號,地址,日期,時間,flagIO,flag) values ('%1',%2,%3,%4,'鎖一進',1)")
                       .arg(i % 300 + 1, 6, 10, QLatin1Char('0'))
                       .arg(20 + i % 20)
                       .arg(sql::date(first.addDays(i % 30)), sql::time(QTime(6, 0).addSecs(i % 50000))));
    db.CommitTrans();
}

TEST_F(DeferredCollection, TheMinuteInsideAPrintsStagingWaitsAndACancelLosesNoRecord)
{
    constexpr int swipes = 40000;
    fillSwipes(app::db, swipes);
    const int held = heldRecords();
    menu* m = loadWithoutTicks();
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5)));

    bool cancelled = false;
    std::size_t controllersAsked = 0;  // while the print stages
    QPointer<Frmque> query;
    QTimer operatorWatching;
    QObject::connect(&operatorWatching, &QTimer::timeout, [&] {
        auto* progress = query ? query->findChild<QProgressDialog*>() : nullptr;
        if (!progress || !progress->isVisible() || cancelled)
            return;
        if (progress->value() < 5000)
            return;
        m->Timer1_Timer();  // the collection minute, at bar 5 000
        controllersAsked = sim->received().size();
        cancelled = true;  // and then the operator changes his mind
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    });
    bool inside = false;
    QTimer::singleShot(0, m, [&] {
        auto* w = qobject_cast<Frmque*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        query = w;
        inside = true;
        QTest::mouseClick(w->Ccx, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !w->DBGrid1->isCounting(); }));
        operatorWatching.start(10);
        dialogs.answer(ui::vbYes);  // the long-print question
        QTest::mouseClick(w->Command2, Qt::LeftButton);
        operatorWatching.stop();
        // The run comes once the print has ended, above the query window.
        EXPECT_TRUE(waitUntil([&] { return collected() == held && logLines().size() >= 2; }, 20000));
        QTest::mouseClick(w->Command1, Qt::LeftButton);
    });
    m->setEntryEnabled(27, true);
    m->entry(27)->trigger();
    ASSERT_TRUE(inside);
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(controllersAsked, 0u);
    EXPECT_EQ(count("dataPT"), 0);  // the staging was taken back
    EXPECT_EQ(collected(), held);
    EXPECT_EQ(count("data"), swipes + held);

    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(" 自動采集: 等待打印報表結束")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(" 自動采集 (09:30 推遲至打印報表結束後): 4 台門禁控制器已全部采集"))
        << lines[1].toStdString();
    EXPECT_EQ(m->Panel1->toolTip(), lines[1]);
    EXPECT_TRUE(m->Panel1->text().contains("自動采集(推遲): 4 台門禁控制器已全部采集")) << m->Panel1->text().toStdString();

    // Ticks left in the same minute collect nothing more; the next day's do.
    sim->clearReceived();
    m->Timer1_Timer();
    EXPECT_TRUE(sim->received().empty());
    setTime(QDateTime(QDate(2026, 12, 11), QTime(9, 30, 40)));
    m->Timer1_Timer();
    EXPECT_EQ(logLines().size(), 3);
    EXPECT_TRUE(logLines().back().endsWith(" 自動采集: 4 台門禁控制器已全部采集")) << logLines().back().toStdString();
}

TEST_F(DeferredCollection, TheMinuteDuringAttendanceRunsOnceTheRunHasEnded)
{
    reportstest::setWorkingHours(app::db);
    app::db.BeginTrans();
    for (int i = 0; i < 300; ++i) {
        const QString card = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        reportstest::addPerson(app::db, card);
        reportstest::addSwipe(app::db, card, QDate::currentDate(), QTime(8, 40), 1, 30);
    }
    app::db.CommitTrans();
    const int held = heldRecords();
    menu* m = loadWithoutTicks();
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 50)));

    bool ticked = false, ranAfter = false;
    int collectedDuringRun = -1;
    QTimer::singleShot(0, m, [&] {
        auto* w = qobject_cast<Frmkqzl*>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        // The minute comes a third of the way through the run.
        QObject::connect(w->Prg, &QProgressBar::valueChanged, m, [&](int value) {
            if (ticked || value < 100)
                return;
            ticked = true;
            m->Timer1_Timer();
            collectedDuringRun = collected();
        });
        QTest::mouseClick(w->Command1, Qt::LeftButton);
        ranAfter = waitUntil([&] { return collected() == held; }, 20000);
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    });
    m->setEntryEnabled(37, true);
    m->entry(37)->trigger();
    ASSERT_TRUE(ticked);
    EXPECT_EQ(collectedDuringRun, 0);
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(count("datakq"), 300);
    EXPECT_EQ(collected(), held);
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines()[1].contains(" 自動采集 (09:30 推遲至考勤數據整理結束後): 4 台門禁控制器已全部采集"))
        << logLines()[1].toStdString();
}

// Both monitors, kept open all day as a security office does.
TEST_F(DeferredCollection, AMonitorLendsTheLineForTheRunAndWatchesOnAfterIt)
{
    struct Monitor {
        int entry;
        std::uint8_t polled;  // the command it asks each controller
        std::function<bool(QWidget*)> watching;
        std::function<void(QWidget*)> close;
    };
    const Monitor monitors[] = {
        {21, frames::cmdReadLockState,
         [](QWidget* w) {
             auto* m = qobject_cast<FrmssjsN*>(w);
             return m && m->Comm.PortOpen() && m->Timer1.isActive();
         },
         [](QWidget* w) { QTest::mouseClick(qobject_cast<FrmssjsN*>(w)->closew, Qt::LeftButton); }},
        {34, frames::cmdReadSwipe,
         [](QWidget* w) {
             auto* m = qobject_cast<FrmSSXX*>(w);
             return m && m->MSComm1.PortOpen() && m->TimerScanTD.isActive();
         },
         [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }},
    };
    menu* m = loadWithoutTicks();
    const int held = heldRecords();
    int day = 10;
    for (const Monitor& monitor : monitors) {
        SCOPED_TRACE(monitor.entry);
        app::db.Execute("delete from data");
        QFile::remove(collection::runLogFile());
        setTime(QDateTime(QDate(2026, 12, day++), QTime(9, 30, 5)));
        const auto polls = [&] {
            int n = 0;
            for (const QByteArray& f : sim->received())
                n += f.size() >= 3 && std::uint8_t(f[2]) == monitor.polled;
            return n;
        };
        bool watchedBefore = false, watchedOn = false, portBack = false;
        QPointer<QWidget> window;
        QTimer::singleShot(0, m, [&] {
            window = QApplication::activeModalWidget();
            ASSERT_NE(window, nullptr);
            watchedBefore = waitUntil([&] { return polls() >= 8; }, 10000);
            m->Timer1_Timer();  // the collection minute; returns once the run is done
            const int before = polls();
            watchedOn = waitUntil([&] { return polls() >= before + 8; }, 10000);
            portBack = monitor.watching(window);
            monitor.close(window);
        });
        sim->clearReceived();
        m->setEntryEnabled(monitor.entry, true);
        m->entry(monitor.entry)->trigger();
        EXPECT_TRUE(watchedBefore);
        EXPECT_EQ(collected(), held);
        EXPECT_TRUE(watchedOn);
        EXPECT_TRUE(portBack);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        ASSERT_EQ(logLines().size(), 1);
        EXPECT_TRUE(logLines()[0].endsWith(" 自動采集: 4 台門禁控制器已全部采集")) << logLines()[0].toStdString();
    }
}


// The serial line has one owner at a time. A window that keeps its port
// open between exchanges (a manual collection left open, the clock window
// after a set, the information window, the card window after a garbled
// read, the lock settings' delay download at its message) lends the line
// to the run: the run collects every record and the window has its port
// back afterwards. And the collection minute is found once, also when it
// passed while a long operation kept every tick away.
class LineOwner : public DeferredCollection {
protected:
    void SetUp() override
    {
        DeferredCollection::SetUp();
        sim->setIssuer(9);
        m = loadWithoutTicks();
    }
    void TearDown() override
    {
        ui::setMessageHandler({});
        DeferredCollection::TearDown();
    }
    // The collection asks each controller once per run.
    int runs() const
    {
        int n = 0;
        for (const QByteArray& f : sim->received())
            n += f.size() >= 3 && std::uint8_t(f[0]) == 1 && std::uint8_t(f[2]) == frames::cmdCollectRecords;
        return n;
    }
    // Runs `steps` on the modal window the entry opens, then closes it.
    void inside(int entry, const std::function<void(QWidget*)>& steps)
    {
        bool reached = false;
        QTimer::singleShot(0, m, [&] {
            QPointer<QWidget> w = QApplication::activeModalWidget();
            ASSERT_NE(w, nullptr);
            reached = true;
            steps(w);
            if (w)
                w->close();
        });
        m->setEntryEnabled(entry, true);
        m->entry(entry)->trigger();
        EXPECT_TRUE(reached);
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    menu* m = nullptr;
};

// Each window as the operator leaves it when the minute comes. The run
// collects every record, once, and the window has its port open again.
TEST_F(LineOwner, AWindowKeepingThePortOpenLendsItToTheRun)
{
    const int held = heldRecords();
    using AtTheMinute = std::function<void(serial::SerialPort*)>;
    struct Case {
        const char* what;
        std::function<void(const AtTheMinute& atTheMinute)> leave;
    };
    const auto tickAndCheck = [this](serial::SerialPort* port) {
        ASSERT_TRUE(port->PortOpen());
        m->Timer1_Timer();  // returns once the run has closed
        EXPECT_TRUE(port->PortOpen());
    };
    auto& t = *this;
    const Case cases[] = {
        {"數據采集 idle",
         [&t](const AtTheMinute& atTheMinute) {
             t.inside(20, [&](QWidget* w) { atTheMinute(&qobject_cast<Form2*>(w)->MSComm1); });
         }},
        {"數據采集 after its collection",
         [&t](const AtTheMinute& atTheMinute) {
             t.inside(20, [&](QWidget* w) {
                 auto* f = qobject_cast<Form2*>(w);
                 f->ctext->setCurrentText("2");
                 click(f->cdok);
                 EXPECT_TRUE(f->labtext->text().startsWith(QStringLiteral("正确采集到  200 條記錄"))) << f->labtext->text().toStdString();
                 atTheMinute(&f->MSComm1);
             });
         }},
        {"修改卡机日期時間 after a set",
         [&t](const AtTheMinute& atTheMinute) {
             t.inside(26, [&](QWidget* w) {
                 auto* c = qobject_cast<FrmCDT*>(w);
                 click(c->Cmddate);
                 ASSERT_TRUE(waitUntil([&] { return t.dialogs.last() == QStringLiteral("修改日期成功！"); }));
                 atTheMinute(&c->Comm);
             });
         }},
        {"硬件信息 open",
         [&t](const AtTheMinute& atTheMinute) {
             t.inside(12, [&](QWidget* about) {
                 QTimer::singleShot(0, [&] {
                     auto* info = qobject_cast<FrmSysInf*>(QApplication::activeModalWidget());
                     ASSERT_NE(info, nullptr);
                     atTheMinute(&info->Comm);
                     info->close();
                 });
                 click(about->findChild<QPushButton*>("Command1"));
             });
         }},
        {"卡操作 after a garbled card read",
         [&t](const AtTheMinute& atTheMinute) {
             t.m->setEntryEnabled(17, true);
             t.m->entry(17)->trigger();  // modeless
             QPointer<FrmFK> fk = QApplication::activeWindow() ? qobject_cast<FrmFK*>(QApplication::activeWindow()) : nullptr;
             if (!fk)
                 for (QWidget* w : QApplication::topLevelWidgets())
                     if (auto* found = qobject_cast<FrmFK*>(w); found && found->isVisible())
                         fk = found;
             ASSERT_NE(fk, nullptr);
             click(fk->Option1[1]);
             t.sim->presentCard("0000123456");
             ctlsim::Script garbled;
             garbled.reply = QByteArray::fromHex("0955aa55aa55aa55");
             t.sim->scriptNext(frames::cmdReadCard, garbled);
             click(fk->Command1);
             EXPECT_EQ(t.dialogs.last(), QStringLiteral("通訊出錯"));
             atTheMinute(fk->findChild<serial::SerialPort*>());
             fk->close();
             delete fk.data();
         }},
        {"門鎖設置 at the message of its delay download",
         [&t](const AtTheMinute& atTheMinute) {
             t.inside(8, [&](QWidget* w) {
                 auto* d = qobject_cast<Frmdoors*>(w);
                 d->Cdoor->setFocus();
                 QTest::keyClicks(d->Cdoor, "3");
                 // The minute comes while the operator reads 鎖一修改完畢.
                 bool ticked = false;
                 ui::setMessageHandler([&](const ui::MessageCall& call) {
                     t.dialogs.messages.push_back(call);
                     if (call.prompt == QStringLiteral("鎖一修改完畢") && !ticked) {
                         ticked = true;
                         atTheMinute(&d->Comm);
                     }
                     return ui::defaultButton(call.style);
                 });
                 click(d->Command1);
                 ui::setMessageHandler({});
                 EXPECT_TRUE(ticked);
                 EXPECT_EQ(t.dialogs.last(), QStringLiteral("鎖二修改完畢"));
             });
         }},
    };
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::db.Execute("delete from data");
        QFile::remove(collection::runLogFile());
        sim->clearReceived();
        setTime(QDateTime(QDate(2026, 12, day++), QTime(9, 30, 5)));
        bool reached = false;
        c.leave([&](serial::SerialPort* port) {
            reached = true;
            tickAndCheck(port);
        });
        ASSERT_TRUE(reached);
        EXPECT_EQ(collected(), held);
        EXPECT_EQ(runs(), 1);
        const QStringList lines = logLines();
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].endsWith(" 自動采集: 4 台門禁控制器已全部采集")) << lines[0].toStdString();
    }
}

// The minute comes while 數據采集 collects: the run waits for it, and then
// takes the line from the window, which still holds its port.
TEST_F(LineOwner, TheMinuteDuringAManualCollectionRunsAfterItOnTheWindowsLine)
{
    const int held = heldRecords();
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5)));
    bool ticked = false;
    int collectedAtTheMinute = -1;
    inside(20, [&](QWidget* w) {
        auto* f = qobject_cast<Form2*>(w);
        QObject::connect(f->progress, &QProgressBar::valueChanged, m, [&](int value) {
            if (ticked || value < 50)
                return;
            ticked = true;
            m->Timer1_Timer();
            collectedAtTheMinute = collected();
        });
        f->ctext->setCurrentText("1");
        click(f->cdok);
        EXPECT_TRUE(waitUntil([&] { return logLines().size() >= 2; }));
        EXPECT_TRUE(f->MSComm1.PortOpen());
    });
    ASSERT_TRUE(ticked);
    EXPECT_EQ(collectedAtTheMinute, 0);
    EXPECT_EQ(collected(), held);
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].endsWith(" 自動采集: 等待數據采集結束")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(" 自動采集 (09:30 推遲至數據采集結束後): 4 台門禁控制器已全部采集"))
        << lines[1].toStdString();
}

// While the run has the line, a window that tries its port is told who has it.
TEST_F(LineOwner, AWindowTryingThePortDuringTheRunIsToldWhoHasIt)
{
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 30, 5)));
    Form2 manual;
    manual.Form_Load();
    QString told;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, m, [&] {
        auto* run = qobject_cast<FrmZDCJ*>(QApplication::activeModalWidget());
        if (!told.isEmpty() || !run || run->LabDoor->text().isEmpty())
            return;  // not yet under way
        manual.ctext->setCurrentText("1");
        manual.cdok_Click();
        told = manual.Label4->text();
    });
    during.start(1);
    m->Timer1_Timer();
    during.stop();
    EXPECT_EQ(told, QStringLiteral("串口通信端口沒有打開：com1正由自動采集數据使用，請關閉占用該端口的窗口或程序，或進入系統配置重新設置端口號！"));
    EXPECT_TRUE(manual.MSComm1.PortOpen());  // its port back once the run is over
}

// ---- the collection minute ----

// A long operation (a restore's check of a large file, say) keeps the event
// loop, and so every tick, away across the whole minute: the first tick
// once it is back runs the minute, told as put off; no later tick runs it
// again. Two ticks inside the minute run it once.
TEST_F(LineOwner, TheMinutePassingWhileTheLoopIsHeldRunsOnceWhenItComesBack)
{
    const int held = heldRecords();
    setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 29, 20)));
    m->Timer1_Timer();
    {
        const app::CollectionHold restoring(QStringLiteral("數据恢复"));
        setTime(QDateTime(QDate(2026, 12, 10), QTime(9, 31, 40)));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(runs(), 0);
    m->Timer1_Timer();
    EXPECT_EQ(collected(), held);
    for (QTime later : {QTime(9, 32, 30), QTime(9, 33, 20)}) {
        setTime(QDateTime(QDate(2026, 12, 10), later));
        m->Timer1_Timer();
    }
    EXPECT_EQ(runs(), 1);
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines()[0].contains(" 自動采集 (09:30 推遲至數据恢复結束後): 4 台門禁控制器已全部采集"))
        << logLines()[0].toStdString();
    EXPECT_TRUE(m->Panel1->text().contains("自動采集(推遲): 4 台門禁控制器已全部采集")) << m->Panel1->text().toStdString();

    // Held by work that names no operation: the outcome says when it ran.
    sim->clearReceived();
    setTime(QDateTime(QDate(2026, 12, 11), QTime(9, 29, 30)));
    m->Timer1_Timer();
    setTime(QDateTime(QDate(2026, 12, 11), QTime(9, 32, 0)));
    m->Timer1_Timer();
    EXPECT_EQ(runs(), 1);
    ASSERT_EQ(logLines().size(), 2);
    EXPECT_TRUE(logLines()[1].contains(" 自動采集 (09:30 推遲至09:32:00): 4 台門禁控制器已全部采集"))
        << logLines()[1].toStdString();

    // Two ticks inside the minute: one run.
    sim->clearReceived();
    for (QTime tick : {QTime(9, 30, 1), QTime(9, 30, 51)}) {
        setTime(QDateTime(QDate(2026, 12, 12), tick));
        m->Timer1_Timer();
    }
    EXPECT_EQ(runs(), 1);
    ASSERT_EQ(logLines().size(), 3);
    EXPECT_TRUE(logLines()[2].endsWith(" 自動采集: 4 台門禁控制器已全部采集")) << logLines()[2].toStdString();

    // A timer switched on after the minute has no minute to catch up on.
    sim->clearReceived();
    setTime(QDateTime(QDate(2026, 12, 13), QTime(9, 29, 30)));
    m->Timer1_Timer();
    setTime(QDateTime(QDate(2026, 12, 13), QTime(9, 35, 0)));
    m->Timer1->start();
    m->Timer1->stop();
    setTime(QDateTime(QDate(2026, 12, 13), QTime(9, 35, 50)));
    m->Timer1_Timer();
    EXPECT_EQ(runs(), 0);
}

}  // namespace
