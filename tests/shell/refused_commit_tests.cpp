// Another program reading the database file in a transaction of its own
// refuses a window's commit. The refusal is told, nothing of it is stored,
// and once the other program lets go the saves of other windows are stored
// and reach the file: read by a connection of its own after the program
// closed it, with no journal left beside it.
#include "app.h"
#include "form2.h"
#include "form3.h"
#include "frmbm.h"
#include "frmdoors.h"
#include "frmfk.h"
#include "frmque.h"
#include "frmsys.h"
#include "msgbox.h"
#include "operator.h"
#include "records.h"
#include "reportcontrol.h"
#include "simulator.h"
#include "testsupport.h"
#include "wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

using testsupport::click;
using testsupport::typeOver;

class RefusedCommit : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        openSharedDb();
        // A scaled wait clock serves the serial waits; TearDown puts it back to null.
        serial::setWaitClock(serial::scaledClock(4));
        // The simulated controller has address 1, which matches the doors row below, on port 5,
        // which matches app::comport.
        sim = std::make_unique<ctlsim::Simulator>(folder(), 5);
        sim->addController(1);
        app::comport = 5;
        app::db.Execute("insert into doors (地址) values (1)");
        // One person and one swipe row give the windows data to work on; the final counts show
        // that none was added or removed.
        app::db.Execute("insert into people (卡號,姓名,部門,職務) values ('000001','歐陽志明','東方廣場第二座','保安主任')");
        app::db.Execute("insert into data (卡號,地址,日期,時間,flagIO,flag) values "
                        "('000001',1,#2026-03-02#,#08:40:00#,'鎖一進',1)");
        // Previews go to a handler that does nothing, so printing opens no window.
        report::setPreviewHandler([](const report::ReportControl&) {});
    }
    void TearDown() override
    {
        report::setPreviewHandler({});
        // The simulator goes before the clock is reset, the reverse of SetUp's order.
        sim.reset();
        serial::setWaitClock(nullptr);
        ProgramFolderTest::TearDown();
    }

    // The rows of a select, read straight from the file by a connection of
    // the test's own, one text a row.
    QStringList readOnItsOwn(const char* select) const
    {
        // A read-only connection apart from app::db, so it sees only what has reached the file.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file("kestrom.mdb")).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, select, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        QStringList rows;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // Any code other than SQLITE_DONE means stepping stopped on an error.
        EXPECT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }

    static void showActive(QWidget& window)
    {
        window.show();
        // The window is made active and waited for, so typed keys and clicks reach it.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // 大廈管理: a building added, told by no message.
    void addBuilding(const QString& name)
    {
        dialogs.messages.clear();
        Frmbm window;
        showActive(window);
        typeOver(window.Tbm, name);
        click(window.Cmdadd);
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    }
    // 門鎖設置: an address added with the window's defaults.
    void addLock(int address)
    {
        dialogs.messages.clear();
        Frmdoors window;
        showActive(window);
        typeOver(window.Cdoor, QString::number(address));
        click(window.Cmdadd);
        EXPECT_EQ(dialogs.last(), "已經添加完畢");
    }

    std::unique_ptr<ctlsim::Simulator> sim;
};

const QString refusal = QStringLiteral("數據庫操作失敗：\n數據庫文件正被另一程序使用，請稍後再試。");

TEST_F(RefusedCommit, NothingLaterIsToldSavedThatIsNotStored)
{
    // Kept so the settings case can check that the refused save leaves the value in memory as it
    // was.
    const short inputBuffer = app::inbufsize;
    struct Case {
        const char* what;
        std::function<void()> refused;  // the window's write, refused at its commit
    };
    // Each case drives one window whose write reaches its commit while another program holds a
    // read transaction, and then checks what is told and what stays stored.
    const std::vector<Case> cases = {
        {"打卡數據据查詢's print staging",
         [&] {
             Frmque window;
             showActive(window);
             click(window.Cck[2]);
             typeOver(window.Cka, "000001");
             click(window.Ccx);
             click(window.Command2);
             EXPECT_EQ(dialogs.texts(), std::vector<QString>{refusal});
             EXPECT_EQ(count("dataPT"), 0);
         }},
        {"數據采集's store",
         [&] {
             // Controller 1 holds 50 records; the store is refused, so the label counts all 50 as
             // not stored and data keeps only SetUp's row.
             sim->edit(1, [](ctlsim::Controller& c) { c.records = ctlsim::sampleRecords(1, 50, QDate(2026, 12, 10)); });
             Form2 window;
             ASSERT_TRUE(window.Form_Load());
             showActive(window);
             click(window.cdok);
             EXPECT_TRUE(window.Label4->text().contains("有 50 條記錄未能存入")) << window.Label4->text().toStdString();
             EXPECT_EQ(count("data"), 1);
         }},
        {"發卡's card write",
         [&] {
             FrmFK window;
             showActive(window);
             // The edit text is cleared so typeOver starts from an empty box.
             window.Tkh->setEditText(QString());
             typeOver(window.Tkh, "000002");
             typeOver(window.tcard, "0000000002");
             const auto entry = window.dooraddr->findItems("1", Qt::MatchExactly);
             ASSERT_EQ(entry.size(), 1);
             // A click at the centre of address 1's entry selects the lock the card goes to.
             QTest::mouseClick(window.dooraddr->viewport(), Qt::LeftButton, {},
                               window.dooraddr->visualItemRect(entry[0]).center());
             click(window.Cmdadd);
             ASSERT_FALSE(dialogs.messages.empty());
             EXPECT_EQ(dialogs.messages[0].prompt, refusal);
             EXPECT_EQ(sim->controller(1).cards.count("000002"), 0u);  // withdrawn from the controller
             EXPECT_EQ(count("faka"), 0);
         }},
        {"系統設置's four rows",
         [&] {
             frmsys window;
             showActive(window);
             typeOver(window.Tinb, "4096");
             click(window.Cmdok);
             EXPECT_EQ(dialogs.texts(), std::vector<QString>{"設置未能保存：數據庫文件正被另一程序使用，請稍後再試。"});
             // The value in memory is still the one it had before.
             EXPECT_EQ(app::inbufsize, inputBuffer);
             EXPECT_EQ(count("system", "name='輸入緩沖區' and zhi=4096"), 0);
         }},
        {"數據庫初始化",
         [&] {
             Form3 window;
             showActive(window);
             typeOver(window.Text1, "New Co");
             dialogs.answer(ui::vbYes);
             click(window.Command1);
             ASSERT_EQ(dialogs.messages.size(), 2u);
             EXPECT_EQ(dialogs.last(), "數據庫初始化失敗，數據庫未作任何改動。\n數據庫文件正被另一程序使用，請稍後再試。");
             EXPECT_EQ(count("data"), 1);
             EXPECT_EQ(count("people"), 1);
         }},
    };
    QStringList buildings;
    // Address 1 comes from SetUp; each case then adds 10 + n.
    QStringList locks = {"1"};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        {
            // The reader opens the file, starts a transaction and reads inside it, holding it
            // until the commit; an empty text from started means no error.
            testsupport::OtherProgram reader(file("kestrom.mdb"), "begin; select * from data;");
            ASSERT_EQ(reader.started(), QString());
            dialogs.messages.clear();
            c.refused();
            // The reader commits only after the window's refused write.
            EXPECT_EQ(reader.then("commit"), QString());
            // The other program is not kept out once it has let go.
            EXPECT_EQ(reader.then("begin immediate; rollback;"), QString());
        }
        QCoreApplication::processEvents();  // the operation is over: the next one waits anew
        buildings << QStringLiteral("Block %1").arg(n);
        // After each refusal, a building and a lock are added through their windows; both must be
        // stored with no refusal.
        addBuilding(buildings.last());
        locks << QString::number(10 + n);
        addLock(10 + n);
        // Another program must read the file once those adds are done.
        testsupport::OtherProgram later(file("kestrom.mdb"));
        EXPECT_EQ(later.then("select count(*) from department"), QString());
    }
    // Once the program's connection is closed, no journal may be left, and the file read on its
    // own must hold every added building and lock and none of the refused writes.
    jet::CloseDefaultWorkspace();
    EXPECT_FALSE(QFile::exists(file("kestrom.mdb-journal")));
    // Both lists were built in the order the select sorts them: "Block 1" to "Block 5", and 1
    // followed by 11 to 15.
    EXPECT_EQ(readOnItsOwn("select 部門 from department order by 部門"), buildings);
    EXPECT_EQ(readOnItsOwn("select 地址 from doors order by 地址"), locks);
    EXPECT_EQ(readOnItsOwn("select count(*) from data"), QStringList{"1"});
    EXPECT_EQ(readOnItsOwn("select count(*) from faka"), QStringList{"0"});
    EXPECT_EQ(readOnItsOwn("select count(*) from people"), QStringList{"1"});
    EXPECT_EQ(readOnItsOwn("select count(*) from system where name='輸入緩沖區' and zhi=4096"), QStringList{"0"});
}

}  // namespace
