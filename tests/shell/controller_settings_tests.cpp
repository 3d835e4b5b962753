// Serial-line settings with the line test, the super-user confirmation and
// the About box.
#include "dispatch.h"
#include "frmabout.h"
#include "frmspe.h"
#include "frmsys.h"
#include "frmsysinf.h"
#include "fit.h"
#include "menuwindows.h"
#include "operator.h"
#include "simline.h"
#include "superuserconfirm.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Fixture for the serial settings window. It runs against the simulated line and the shared
// database, with a fresh frmsys for each test.
class SerialSettings : public SimLine {
protected:
    // The shared database is opened before frmsys is built, because building the window is what
    // reads the running values into its boxes.
    void SetUp() override {
        SimLine::SetUp();
        openSharedDb();
        window = std::make_unique<frmsys>();
    }
    void TearDown() override {
        // The window goes first, so that the port the line test leaves open in it is closed before
        // the base fixture tears down the simulated line.
        window.reset();
        SimLine::TearDown();
    }
    // Reads one column of the system row with the given name. For example, row("串口號", "zhi") runs
    // select zhi from system where name='串口號'.
    QVariant row(const char* name, const char* column) {
        return scalar(QStringLiteral("select %1 from system where name='%2'")
                          .arg(QString::fromLatin1(column), QString::fromUtf8(name)));
    }
    // Only types into the four boxes. Nothing is checked or stored until Cmdok_Click.
    void fill(const QString& port, const QString& settings, const QString& in, const QString& out) {
        window->Tport->setText(port);
        window->Tset->setText(settings);
        window->Tinb->setText(in);
        window->Toutb->setText(out);
    }
    // Cmdtest_Click shows the test panel that holds tdz. The address is then typed, and
    // Command1_Click runs the test with it.
    void test(const QString& address) {
        window->Cmdtest_Click();
        window->tdz->setText(address);
        window->Command1_Click();
    }
    std::unique_ptr<frmsys> window;
};

// Construction alone fills the four boxes from the running values, and the test panel starts
// hidden. isVisibleTo lets this be checked without showing the window.
TEST_F(SerialSettings, LoadShowsTheRunningValues) {
    EXPECT_EQ(window->Tport->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Tset->text(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(window->Tinb->text(), QStringLiteral("2048"));
    EXPECT_EQ(window->Toutb->text(), QStringLiteral("512"));
    EXPECT_FALSE(window->Frame1->isVisibleTo(window.get()));
}

TEST_F(SerialSettings, ApplyStoresAllFourRowsAndTheRunningValues) {
    // The settings text has blanks both outside the fields and inside them.
    fill(QStringLiteral("3"), QStringLiteral("  19200, E ,7,2 "), QStringLiteral("4096"), QStringLiteral("1024"));
    window->Cmdok_Click();
    EXPECT_EQ(row("串口號", "zhi").toInt(), 3);
    // Only the outer blanks are removed. The inner blanks and the upper-case E are stored as
    // typed.
    EXPECT_EQ(row("通訊設置", "detail").toString(), QStringLiteral("19200, E ,7,2"));
    EXPECT_EQ(row("輸入緩沖區", "zhi").toInt(), 4096);
    EXPECT_EQ(row("輸出緩沖區", "zhi").toInt(), 1024);
    // A successful apply also updates the running globals, not just the table.
    EXPECT_EQ(app::comport, 3);
    EXPECT_EQ(app::comset, QStringLiteral("19200, E ,7,2"));  // the same trimmed text as the row
    EXPECT_EQ(app::inbufsize, 4096);
    EXPECT_EQ(app::outbufsize, 1024);
}

TEST_F(SerialSettings, ApplyStoresTheFourRowsOrNone) {
    // The last of the four rows is refused, as a full disk would refuse it.
    rawSql("create trigger refuse before update on system when new.name='輸出緩沖區' "
           "begin select raise(abort, 'database or disk is full'); end");
    // The trigger lets the first three updates run and aborts the fourth.
    fill(QStringLiteral("3"), QStringLiteral("19200,e,7,2"), QStringLiteral("4096"), QStringLiteral("1024"));
    window->Cmdok_Click();
    EXPECT_TRUE(dialogs.last().startsWith(QStringLiteral("設置未能保存："))) << dialogs.last().toStdString();
    // The three earlier rows still hold their old values, so the four updates have to commit
    // together or not at all.
    EXPECT_EQ(row("串口號", "zhi").toInt(), 1);
    EXPECT_EQ(row("通訊設置", "detail").toString(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(row("輸入緩沖區", "zhi").toInt(), 2048);
    // The running port is only changed after the rows are stored.
    EXPECT_EQ(app::comport, 1);
}

// The first three cases share the port message, the next two the parameter message, and the last
// three the buffer message. Port 0 and ports from 256 up are refused, as are an unknown parity
// letter, a bare baud rate, and buffers outside 1 to 32767 or not numeric.
TEST_F(SerialSettings, ApplyRefusesWhatThePortWouldRefuse) {
    struct Case {
        const char *port, *settings, *in, *out, *message;
    } cases[] = {
        {"0", "9600,n,8,1", "2048", "512", "通訊端口設置錯誤"},
        {"70000", "9600,n,8,1", "2048", "512", "通訊端口設置錯誤"},
        {"256", "9600,n,8,1", "2048", "512", "通訊端口設置錯誤"},
        {"1", "9600,x,8,1", "2048", "512", "通訊參數設置錯誤"},
        {"1", "9600", "2048", "512", "通訊參數設置錯誤"},
        {"1", "9600,n,8,1", "0", "512", "緩沖區大小應為1到32767之間的整數"},
        {"1", "9600,n,8,1", "2048", "40000", "緩沖區大小應為1到32767之間的整數"},
        {"1", "9600,n,8,1", "big", "512", "緩沖區大小應為1到32767之間的整數"},
    };
    // All cases reuse one window, and each refusal must show its own message as the latest dialog.
    for (const auto& c : cases) {
        fill(QString::fromLatin1(c.port), QString::fromLatin1(c.settings), QString::fromLatin1(c.in),
             QString::fromLatin1(c.out));
        window->Cmdok_Click();
        EXPECT_EQ(dialogs.last(), QString::fromUtf8(c.message)) << c.port << " " << c.settings;
    }
    // After eight refusals the stored rows and the running port still hold the fixture's values.
    EXPECT_EQ(row("串口號", "zhi").toInt(), 1);
    EXPECT_EQ(row("通訊設置", "detail").toString(), QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(app::comport, 1);
}

TEST_F(SerialSettings, ApplyWithAnEmptyBoxFocusesItAndStoresNothing) {
    // The window is shown so that it can report visibility and hold keyboard focus.
    window->show();
    window->Tinb->clear();
    window->Cmdok_Click();
    EXPECT_TRUE(window->isVisible());
    // No value is stored, the window stays open, and the focus lands on the box that was left
    // empty.
    EXPECT_EQ(window->focusWidget(), window->Tinb);
    EXPECT_EQ(row("輸入緩沖區", "zhi").toInt(), 2048);
}

TEST_F(SerialSettings, KeyFilters) {
    // Tport starts as "1". The letters are dropped and the digit is appended, which gives "12".
    QTest::keyClicks(window->Tport, QStringLiteral("a2b"));
    EXPECT_EQ(window->Tport->text(), QStringLiteral("12"));
    QTest::keyClicks(window->tdz, QStringLiteral("x7y"));
    // Backspace still passes the filter, so "x7y" followed by Backspace leaves "7".
    QTest::keyClick(window->tdz, Qt::Key_Backspace);
    EXPECT_EQ(window->tdz->text(), QStringLiteral("7"));
}

TEST_F(SerialSettings, LineTestAgainstTheController) {
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("測試成功"));
    // The first three bytes of the last frame the simulator received are compared with a fixed
    // prefix.
    EXPECT_EQ(sim->received().back().left(3), QByteArray::fromHex("050508"));
    // After a test, the port stays open, OK is enabled again and the panel is hidden.
    EXPECT_TRUE(window->Comm.PortOpen());  // left open until the window closes
    EXPECT_TRUE(window->Cmdok->isEnabled());
    EXPECT_FALSE(window->Frame1->isVisibleTo(window.get()));
    test(QStringLiteral("9"));  // nobody at 9
    EXPECT_EQ(dialogs.last(), QStringLiteral("通訊失敗"));
    // The next reply comes from address 4 instead of 5. A reply from the wrong address gives the
    // test-failure message, not the communication-failure message.
    sim->scriptNext(frames::cmdSetTime, fromAddress(4));
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("測試失敗"));
}

// The next click lands where the operator aims: the test panel and the
// test's result change neither the window's size nor its buttons' places.
TEST_F(SerialSettings, OpensCentredOnTheScreenAndKeepsItsButtonsInPlace) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect screen = window->screen()->availableGeometry();
    // The frame's centre must lie within 2 pixels (Manhattan distance) of the screen's available
    // centre.
    EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    // Collects the on-screen rectangles of the three buttons and the port box. These are compared
    // after the panel opens and again after the result is shown.
    const auto places = [this] {
        return testsupport::placesOf(window.get(), {window->Cmdok, window->Cmdtest, window->cmdexit, window->Tport});
    };
    const QList<QRect> before = places();
    testsupport::click(window->Cmdtest);
    EXPECT_TRUE(window->Frame1->isVisible());
    EXPECT_EQ(places(), before);
    testsupport::typeOver(window->tdz, QStringLiteral("5"));
    testsupport::click(window->Command1);
    EXPECT_EQ(dialogs.last(), QStringLiteral("測試成功"));
    EXPECT_FALSE(window->Frame1->isVisible());
    EXPECT_EQ(places(), before);
}

TEST_F(SerialSettings, LineTestAddressChecks) {
    // An empty address and an address of 100 are both refused, since the range is 0 to 99.
    test(QString());
    EXPECT_EQ(dialogs.last(), QStringLiteral("請輸入考勤机地址\""));
    test(QStringLiteral("100"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("地址為0-99之間的整數"));
    // Neither refusal sends anything down the line.
    EXPECT_TRUE(sim->received().empty());
}

// Each press of the test button reads the port and settings boxes as they stand, not the stored
// values.
TEST_F(SerialSettings, LineTestUsesWhatIsTypedAtEveryPress) {
    window->Tport->setText(QStringLiteral("0"));
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("通訊端口設置錯誤"));
    window->Tport->setText(QStringLiteral("1"));
    window->Tset->setText(QStringLiteral("9600,q,8,1"));
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("通訊參數設置錯誤"));
    window->Tset->setText(QStringLiteral(" 9600 , n , 8 , 1 "));  // blanks in every field still work
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("測試成功"));
    window->Tport->setText(QStringLiteral("2"));  // a port without a line
    // com2 in the test folder is made a link to a path that does not exist. Opening port 2 then
    // fails, and the system error text together with the link's path ends up in the message.
    QFile::link(QStringLiteral("/nonexistent/tty"), file(QStringLiteral("com2")));
    test(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("通訊失敗：串口通信端口沒有打開：%1: No such file or directory，請進入系統配置重新設置端口號！")
                                  .arg(file(QStringLiteral("com2"))));
    // Even after a successful test, the running port keeps its stored value.
    EXPECT_EQ(app::comport, 1);  // testing stores nothing
}

// ---- super-user confirmation ----

class SuperUser : public testsupport::ProgramFolderTest {
protected:
    // Adds a second user, clerk, who lacks the right. Failures can then be told apart from an
    // unknown name.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        openSharedDb();
        openDb().Execute(QStringLiteral("insert into user (sysname, syspword) values ('clerk', 'pw')"));
    }
    void TearDown() override {
        // Any Frmspe windows that a passing confirmation opened are deleted here. QPointer turns
        // any that were already deleted into null, so qDeleteAll skips them.
        QList<QPointer<QWidget>> openings;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<Frmspe*>(w))
                openings << w;
        qDeleteAll(openings);
        ProgramFolderTest::TearDown();
    }
    // Passing is judged by the confirmation window hiding itself after OK. A refused confirmation
    // leaves it visible.
    bool confirm(const QString& name, const QString& password) {
        Frmspecial w;
        w.show();
        w.Tuser->setText(name);
        w.Tpasswd->setText(password);
        w.Cmdok_Click();
        return !w.isVisible();
    }
    static int openings() {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<Frmspe*>(w) && w->isVisible();
        return n;
    }
};

TEST_F(SuperUser, OperatorHoldingTheRightPasses) {
    // Blanks around both the name and the password are still accepted, so both are trimmed before
    // the check.
    EXPECT_TRUE(confirm(QStringLiteral(" brivel "), QStringLiteral(" brivel ")));
    // Exactly one Frmspe window is opened by a pass.
    EXPECT_EQ(openings(), 1);
}

// Every attempt gets the same message, so the reply never says which part failed. Text containing
// quotes and SQL comment marks must not match any row, and empty fields fail too.
TEST_F(SuperUser, WrongPasswordMissingRightAndCraftedTextFail) {
    const std::pair<const char*, const char*> attempts[] = {
        {"brivel", "wrong"},
        {"clerk", "pw"},  // no r24
        {"brivel", "' or 'a'='a"},
        {"' or 'a'='a", "' or 'a'='a"},
        {"brivel' --", "x"},
        {"", ""},
    };
    for (const auto& [name, password] : attempts) {
        EXPECT_FALSE(confirm(QString::fromLatin1(name), QString::fromLatin1(password))) << name << " / " << password;
        EXPECT_EQ(dialogs.last(), QStringLiteral("用戶或口令錯或不具備該操作的權限"));
    }
    EXPECT_EQ(openings(), 0);
}

TEST_F(SuperUser, EnterMovesTheFocusOnAndPressesConfirmAtTheButton) {
    // A door row is present before the confirmation runs.
    openDb().Execute(QStringLiteral("insert into doors (地址,dtype1) values (5,'玻')"));
    Frmspecial w;
    w.show();
    // The window is made active so that hasFocus reports the real keyboard focus.
    QApplication::setActiveWindow(&w);
    w.Tuser->setFocus();
    QTest::keyClicks(w.Tuser, QStringLiteral("brivel"));
    QTest::keyClick(w.Tuser, Qt::Key_Return);
    // Return in the name box moves to the password box.
    EXPECT_TRUE(w.Tpasswd->hasFocus());
    QTest::keyClicks(w.Tpasswd, QStringLiteral("brivel"));
    QTest::keyClick(w.Tpasswd, Qt::Key_Return);
    EXPECT_TRUE(w.Cmdok->hasFocus());
    // Return in the password box only moves focus to OK. Nothing has been confirmed yet.
    EXPECT_EQ(openings(), 0);
    QTest::keyClick(w.Cmdok, Qt::Key_Return);
    // Return on the focused OK button confirms, with no message shown.
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(openings(), 1);
}

// ---- About box ----

class AboutBox : public SimLine {
protected:
    // PATH is saved because the tests replace it. It is restored before the base teardown.
    void SetUp() override {
        SimLine::SetUp();
        openSharedDb();
        savedPath = qgetenv("PATH");
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        SimLine::TearDown();
    }
    QByteArray savedPath;
};

TEST_F(AboutBox, NoSystemInformationProgram) {
    // PATH names only the test folder, which holds no system information program, so the button
    // shows a message instead.
    qputenv("PATH", QFile::encodeName(folder()));
    frmabout w;
    w.cmdSysInfo_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("此時系統信息無效"));
}

TEST_F(AboutBox, SystemInformationProgramStarted) {
    const QString marker = file(QStringLiteral("started"));
    // The script is written under the last name that sysInfoPrograms lists, inside the folder that
    // PATH will point to.
    const QString program = file(frmabout::sysInfoPrograms().last());
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n/usr/bin/touch '%1'\n").arg(marker).toUtf8());
    script.close();
    // Without the owner-execute bit, the script could not be run.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(folder()));
    frmabout w;
    w.cmdSysInfo_Click();
    EXPECT_TRUE(dialogs.messages.empty());
    QElapsedTimer t;
    t.start();
    // The program runs on its own, so the test polls for its marker file every 10 ms for up to 3
    // seconds.
    while (!QFile::exists(marker) && t.elapsed() < 3000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(QFile::exists(marker));
}

TEST_F(AboutBox, HardwareButtonClosesTheBoxAndShowsTheInformationWindow) {
    frmabout w;
    w.show();
    QString shown;
    // This zero-delay timer fires inside the modal loop that Command1_Click enters. It records the
    // title of the information window and closes it, so that the click returns. If no FrmSysInf
    // window is modal, shown stays empty.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* info = qobject_cast<FrmSysInf*>(modal)) {
            shown = info->windowTitle();
            info->close();
        }
    });
    w.Command1_Click();
    // The About box hides itself before the information window appears.
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(shown, QStringLiteral("硬件信息"));
}

}  // namespace

namespace {

class MenuEntries : public testsupport::ProgramFolderTest {};

TEST_F(MenuEntries, OpenTheControllerSetUpWindows) {
    openSharedDb();
    // installMenuWindows fills the dispatch table. The rows checked here must all be modal and
    // build widgets with the listed object names.
    installMenuWindows();
    const std::pair<int, const char*> rows[] = {
        {6, "Frmspecial"}, {8, "Frmdoors"}, {9, "frmsys"}, {12, "frmabout"}, {26, "FrmCDT"}};
    for (const auto& [id, name] : rows) {
        const dispatch::Row* row = dispatch::find(id);
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->shown, dispatch::Shown::Modal);
        // Each open() returns a new widget, which unique_ptr deletes at the end of the loop step.
        std::unique_ptr<QWidget> window(row->open());
        ASSERT_TRUE(window);
        EXPECT_EQ(window->objectName(), QString::fromLatin1(name));
    }
    // The table is emptied so that later tests start with no windows in it.
    dispatch::setTable({});
}

}  // namespace
