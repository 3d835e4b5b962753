// The information, clock, remote-opening and older lock-settings windows
// against the simulated controller at address 5.
#include "frmcdt.h"
#include "frmdoor.h"
#include "frmspe.h"
#include "frmsysinf.h"
#include "look.h"
#include "operator.h"
#include "windowline.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Collects the text of each row in list order, so a whole window's output can be compared as one
// QStringList; an empty list gives an empty result.
QStringList linesOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// ---- controller information ----

class InformationWindow : public WindowLine {
protected:
    // Builds the information window from the door rows already inserted, so each test inserts its
    // rows before calling this.
    std::unique_ptr<FrmSysInf> open() {
        auto w = std::make_unique<FrmSysInf>();
        return w;
    }
    // Searches only the root's direct children and returns the first whose column-0 text matches,
    // or nullptr when no address has that text.
    QTreeWidgetItem* node(FrmSysInf& w, const QString& text) {
        for (int i = 0; i < w.root()->childCount(); ++i)
            if (w.root()->child(i)->text(0) == text)
                return w.root()->child(i);
        return nullptr;
    }
};

TEST_F(InformationWindow, ShowsTheBlockDecoded) {
    // Three rows, address 0 among them, give the root exactly three children below, so address 0
    // is still listed as a node.
    for (int a : {0, 5, 7})
        exec(QStringLiteral("insert into doors (地址,dtype1) values ('%1','玻')").arg(a));
    // The simulated controller at 5 is given a full state before the window opens, so the first
    // read returns these values.
    sim->edit(5, [](ctlsim::Controller& c) {
        c.records.resize(300);
        c.delay[0] = 7;
        c.weekday = 3;
        c.date = QDate(2026, 12, 9);
        c.time = QTime(23, 59, 58);
        // The version bytes 1, 0x0A, 0 are expected to show as "1.10": the second byte is printed
        // in decimal, 0x0A as 10.
        c.version[0] = 1;
        c.version[1] = 0x0A;
        c.version[2] = 0;
    });
    auto w = open();
    EXPECT_TRUE(w->Comm.PortOpen());
    // The port is opened by the window itself, before any address is clicked.
    EXPECT_EQ(w->root()->childCount(), 3);
    EXPECT_EQ(w->root()->child(1)->data(0, Qt::UserRole).toString(), QStringLiteral("Root2"));
    w->AdrView_NodeClick(node(*w, QStringLiteral("5")));
    const QStringList lines = linesOf(w->ListView1);
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], QStringLiteral(" 地址：  5"));
    EXPECT_EQ(lines[1], QStringLiteral(" 打卡記錄數： 300 "));
    EXPECT_EQ(lines[2], QStringLiteral(" 鎖一延時： 0.5 "));
    EXPECT_EQ(lines[4], QStringLiteral(" 日    期：2026-12-09"));
    // Only the seconds' tens digit is checked because the clock runs on between setting 23:59:58
    // and reading it back, so the last digit may be 8 or 9.
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral(" 時    間：23:59:5")));
    // Weekday 3 is expected to show as the name Wednesday, which is the weekday of 2026-12-09.
    EXPECT_EQ(lines[6], QStringLiteral(" 星    期：Wednesday"));
    EXPECT_EQ(lines[7], QStringLiteral(" 版 本 號：1.10"));
    EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("5"))), QStringLiteral("ok"));
}

TEST_F(InformationWindow, SundayShowsItsNumberAndFailuresShowNoLines) {
    for (int a : {5, 6})
        exec(QStringLiteral("insert into doors (地址,dtype1) values ('%1','玻')").arg(a));
    sim->edit(5, [](ctlsim::Controller& c) { c.weekday = 0; });
    auto w = open();
    // With no controller at 6, the read ends with the single line 通信不通 and the node's picture
    // becomes "failed".
    w->AdrView_NodeClick(node(*w, QStringLiteral("6")));  // nobody at 6
    EXPECT_EQ(linesOf(w->ListView1), QStringList{QStringLiteral("通信不通")});
    EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("6"))), QStringLiteral("failed"));
    w->AdrView_NodeClick(node(*w, QStringLiteral("5")));
    // A later good read of another address returns the failed node 6 to its plain "info1" picture.
    EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("6"))), QStringLiteral("info1"));
    EXPECT_EQ(linesOf(w->ListView1)[6], QStringLiteral(" 星    期： 0 "));
    // Expanding and collapsing the root swap its picture between "opened" and "closed"; the list
    // is expected to be empty after the collapse.
    w->root()->setExpanded(true);
    EXPECT_EQ(w->pictureOf(w->root()), QStringLiteral("opened"));
    w->root()->setExpanded(false);
    EXPECT_EQ(w->pictureOf(w->root()), QStringLiteral("closed"));
    EXPECT_EQ(w->ListView1->count(), 0);
}

TEST_F(InformationWindow, ClickedAddressShowsEveryLineWhole) {
    // The program's own look is applied before showing the window, so the width checks below
    // measure the fonts and sizes the operator sees.
    ui::applyProgramLook();
    for (int a : {17, 5, 2})
        exec(QStringLiteral("insert into doors (地址,dtype1) values ('%1','玻')").arg(a));
    // 65535 records gives the widest record-count line that this check uses.
    sim->edit(5, [](ctlsim::Controller& c) { c.records.resize(65535); });
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->root()->setExpanded(true);
    QStringList shown;
    for (int i = 0; i < w->root()->childCount(); ++i)
        shown << w->root()->child(i)->text(0);
    // Rows inserted as 17, 5, 2 are expected in numeric order; a text sort would give 17, 2, 5.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("17")}));
    const QRect at = w->AdrView->visualItemRect(node(*w, QStringLiteral("5")));
    // A real mouse click on the item's centre goes through the view's own signals rather than
    // calling AdrView_NodeClick directly.
    QTest::mouseClick(w->AdrView->viewport(), Qt::LeftButton, {}, at.center());
    ASSERT_EQ(w->ListView1->count(), 8);
    const QRect room = w->ListView1->viewport()->rect();
    for (int i = 0; i < 8; ++i) {
        QListWidgetItem* line = w->ListView1->item(i);
        // Each line must lie inside the visible viewport, and its item rect must be at least as
        // wide as its text, so no line is clipped or elided.
        const int needed = w->ListView1->fontMetrics().horizontalAdvance(line->text());
        EXPECT_TRUE(room.contains(w->ListView1->visualItemRect(line))) << line->text().toStdString();
        EXPECT_LE(needed, w->ListView1->visualItemRect(line).width()) << line->text().toStdString();
    }
}

// The arrow keys that move onto an address read it, as Enter and Space read
// the current one: a keyboard-only operator reads every controller.
TEST_F(InformationWindow, AnAddressChosenByKeyboardIsReadAsAClickedOne) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    auto w = open();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->AdrView->setFocus();
    QTest::keyClick(w->AdrView, Qt::Key_Home);
    // Only expanding the root must not send a frame; the check below holds that.
    QTest::keyClick(w->AdrView, Qt::Key_Right);  // opens the root
    EXPECT_TRUE(sim->received().empty());
    // Moving onto address 5 with Down reads it at once, which fills the list and sets the node's
    // "ok" picture.
    QTest::keyClick(w->AdrView, Qt::Key_Down);
    ASSERT_EQ(w->AdrView->currentItem(), node(*w, QStringLiteral("5")));
    EXPECT_EQ(linesOf(w->ListView1).value(0), QStringLiteral(" 地址：  5"));
    EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("5"))), QStringLiteral("ok"));
    // The list is cleared before each key so that eight lines prove a fresh read; with the Down
    // read, three frames are expected in all.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        w->ListView1->clear();
        QTest::keyClick(w->AdrView, key);
        EXPECT_EQ(w->ListView1->count(), 8) << key;
    }
    EXPECT_EQ(sim->received().size(), 3u);
    // Return must not close the window as a default button would.
    EXPECT_TRUE(w->isVisible());
}

// Clicking the root or address 0 must neither fill the list nor send a frame.
TEST_F(InformationWindow, RootAndAddressZeroDoNothing) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('0','玻')"));
    auto w = open();
    w->AdrView_NodeClick(w->root());
    w->AdrView_NodeClick(node(*w, QStringLiteral("0")));
    EXPECT_EQ(w->ListView1->count(), 0);
    EXPECT_TRUE(sim->received().empty());
}

TEST_F(InformationWindow, PortHeldWhileShownAndReleasedWhenClosed) {
    auto w = open();
    w->show();
    // A second port set up the same way fails to open with PortError while the window holds the
    // device, and opens once the window has closed.
    serial::SerialPort other;
    controller::configurePort(other);
    EXPECT_THROW(other.setPortOpen(true), serial::PortError);
    w->close();
    EXPECT_FALSE(w->Comm.PortOpen());
    EXPECT_NO_THROW(other.setPortOpen(true));
}

// The adapter pulled out and plugged in again under the same link while
// the window is open: the first read opens the device afresh.
TEST_F(InformationWindow, AReplugUnderTheSameLinkIsReadAtTheFirstClick) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    auto w = open();
    w->show();
    ASSERT_TRUE(w->Comm.PortOpen());
    for (int plugged = 0; plugged < 2; ++plugged) {
        SCOPED_TRACE(plugged);
        // Replacing the simulator on the same folder stands for unplugging and replugging the
        // adapter under the same link; each pass must read 5 successfully at the first click.
        sim.reset();
        sim = std::make_unique<ctlsim::Simulator>(folder(), 1);
        sim->addController(5);
        if (plugged == 1)
            runEvents(50);  // the window has seen the old device hang up meanwhile
        w->AdrView_NodeClick(node(*w, QStringLiteral("5")));
        EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("5"))), QStringLiteral("ok"));
        EXPECT_EQ(w->ListView1->count(), 8);
    }
}

// A port that can't be opened is named with why, in the window's own place
// for it: the information list, the clock window's message.
TEST_F(InformationWindow, APortThatIsNoSerialDeviceIsNamedByTheReadAndTheClockWindow) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    // com3 is made a link to /dev/null, which is not a serial device, and comport 3 selects it.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), file(QStringLiteral("com3"))));
    app::comport = 3;
    const QString why = QStringLiteral("串口通信端口沒有打開：com3不是串口設備，請進入系統配置重新設置端口號！");
    auto w = open();
    w->AdrView_NodeClick(node(*w, QStringLiteral("5")));
    // The reason replaces every line of the list, and the clock window's date button shows the
    // same text as a message; no frame reaches the simulator.
    EXPECT_EQ(linesOf(w->ListView1), QStringList{why});
    EXPECT_EQ(w->pictureOf(node(*w, QStringLiteral("5"))), QStringLiteral("failed"));
    FrmCDT clock;
    clock.Cmddate_Click();
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{why});
    EXPECT_TRUE(sim->received().empty());
}

// ---- clock ----

class ClockWindow : public WindowLine {
protected:
    // Pumps events in 5 ms steps until n messages exist or 2000 ms pass; it does not fail on
    // timeout, so the assertion after it reports a missing message.
    void waitForMessage(std::size_t n) {
        QElapsedTimer t;
        t.start();
        while (dialogs.messages.size() < n && t.elapsed() < 2000)
            runEvents(5);
    }
};

TEST_F(ClockWindow, DateWithItsWeekdayAndTimeReachTheController) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('9','玻')"));
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    FrmCDT w;
    // Address 9 was inserted first, but the combo starts on 5, the lowest.
    EXPECT_EQ(w.Combo1->currentText(), QStringLiteral("5"));  // the lowest address
    w.DTP1->setDate(QDate(2026, 12, 13));                     // a Sunday
    w.Cmddate_Click();
    waitForMessage(1);
    EXPECT_EQ(dialogs.last(), QStringLiteral("修改日期成功！"));
    EXPECT_EQ(sim->controller(5).date, QDate(2026, 12, 13));
    // The controller stores Sunday as weekday 0, which is derived from the chosen date; the test
    // never sets it.
    EXPECT_EQ(sim->controller(5).weekday, 0);
    w.DTX2->setTime(QTime(13, 5, 9));
    w.Cmdtime_Click();
    waitForMessage(2);
    EXPECT_EQ(dialogs.last(), QStringLiteral("修改時間成功！"));
    EXPECT_EQ(sim->controller(5).time, QTime(13, 5, 9));
    // The last frame received is the time frame, so the date frame came before it.
    EXPECT_EQ(sim->received().back(), QByteArray::fromHex("050508130509"));
    EXPECT_TRUE(w.Comm.PortOpen());
    // A request answered correctly leaves nothing pending.
    EXPECT_EQ(w.pending(), 0);
}

// The controller holds the years 2000 to 2099 only: no other date is sent.
TEST_F(ClockWindow, ADateOutsideTheYearsAControllerHoldsIsRefusedAndNotSent) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    // Each typed date lies just outside 2000 to 2099; a fresh window per date keeps the date
    // edit's state from carrying over.
    for (const char* typed : {"2100/01/01", "19991231"}) {
        dialogs.messages.clear();
        FrmCDT w;
        w.show();
        // The date edit's inner line edit is clicked so that keyboard focus lands where typing
        // goes; Ctrl+A then selects the whole date before typing over it.
        auto* text = w.DTP1->findChild<QLineEdit*>(QStringLiteral("qt_spinbox_lineedit"));
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        QTest::keyClick(w.DTP1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.DTP1, QString::fromLatin1(typed));
        QTest::mouseClick(w.Cmddate, Qt::LeftButton);
        runEvents(5);
        // A refused date is reset to today, one warning is shown, and nothing is sent.
        EXPECT_EQ(w.DTP1->date(), QDate::currentDate()) << typed;
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{QStringLiteral("日期只能在2000/01/01至2099/12/31之間！")}) << typed;
        EXPECT_TRUE(sim->received().empty()) << typed;
    }
}

TEST_F(ClockWindow, WrongReplyKeepsTheRequestAndEmptyListSaysSo) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('5','玻')"));
    // The next date request is answered from address 4, not 5, so the reply does not match the
    // request.
    sim->scriptNext(frames::cmdSetDate, fromAddress(4));
    FrmCDT w;
    w.Cmddate_Click();
    waitForMessage(1);
    EXPECT_EQ(dialogs.last(), QStringLiteral("通信失敗!請重試！"));
    // The failed request stays counted as pending.
    EXPECT_EQ(w.pending(), 1);

    w.Combo1->clear();
    w.Combo1->setEditText(QString());
    w.Cmddate_Click();
    w.Cmdtime_Click();
    // Index 0 is the failure above; the date and time buttons then ask for an address with texts
    // that differ only by a space before the exclamation mark.
    EXPECT_EQ(dialogs.texts().at(1), QStringLiteral("請選擇地址 ！"));
    EXPECT_EQ(dialogs.texts().at(2), QStringLiteral("請選擇地址！"));
}

// Focus starts in the address box, which takes no typing; the keyboard
// still moves on from it, leaves the window and chooses from its list.
TEST_F(ClockWindow, AddressBoxTakesNoTypingButTheKeyboardStillWorks) {
    for (const char* a : {"5", "9", "12"})
        exec(QStringLiteral("insert into doors (地址,dtype1) values ('%1','玻')").arg(QLatin1String(a)));
    // The clipboard holds "77", so Ctrl+V would change the box if the box accepted pasting.
    QApplication::clipboard()->setText(QStringLiteral("77"));
    FrmCDT w;
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), w.Combo1);
    const auto press = [](int key, Qt::KeyboardModifiers mod = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mod);
    };
    const QString first = w.Combo1->currentText();
    const struct {
        int key;
        Qt::KeyboardModifiers mod;
    } typing[] = {{Qt::Key_7, {}},         {Qt::Key_A, {}},      {Qt::Key_Space, {}},
                  {Qt::Key_Backspace, {}}, {Qt::Key_Delete, {}}, {Qt::Key_V, Qt::ControlModifier},
                  {Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Return, {}}};
    // Every key here, Return included, must leave both the text and the focus where they were.
    for (const auto& k : typing) {
        press(k.key, k.mod);
        EXPECT_EQ(w.Combo1->currentText(), first) << k.key;
        EXPECT_EQ(QApplication::focusWidget(), w.Combo1) << k.key;
    }

    // Down and Up step through the list items without opening the list.
    press(Qt::Key_Down);
    EXPECT_EQ(w.Combo1->currentText(), w.Combo1->itemText(1));
    press(Qt::Key_Up);
    EXPECT_EQ(w.Combo1->currentText(), w.Combo1->itemText(0));
    const struct {
        int key;
        Qt::KeyboardModifiers mod;
    } openers[] = {{Qt::Key_F4, {}}, {Qt::Key_Down, Qt::AltModifier}};
    // F4 and Alt+Down each open the popup list.
    for (const auto& k : openers) {
        press(k.key, k.mod);
        ASSERT_TRUE(w.Combo1->view()->isVisible()) << k.key;
        // Esc in the open list closes the list, not the window.
        QTest::keyClick(w.Combo1->view(), Qt::Key_Escape);
        EXPECT_FALSE(w.Combo1->view()->isVisible());
        EXPECT_TRUE(w.isVisible());
    }

    press(Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.Combo1);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.Combo1);
    // Esc outside the popup closes the window, and no message was raised along the way.
    press(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.messages.empty());
}

// ---- remote opening ----

class RemoteOpening : public WindowLine {
protected:
    // The door row is inserted before the window is built so that the window's list starts with
    // address 5 and its two lock types.
    void SetUp() override {
        WindowLine::SetUp();
        exec(QStringLiteral("insert into doors (地址,dtype1,dtype2) values ('5','玻','木')"));
        window = std::make_unique<Frmspe>();
    }
    void TearDown() override {
        // The window is destroyed before the base fixture's TearDown runs.
        window.reset();
        WindowLine::TearDown();
    }
    // Lock 2 chosen, unless a test chose otherwise.
    void open(const QString& typed) {
        // A test that checked Option1 keeps it; any other case picks Option2.
        if (!window->Option1->isChecked())
            window->Option2->setChecked(true);
        window->Cdoor->setEditText(typed);
        // Typed text goes straight into the edit text, so what is sent is exactly what was typed.
        window->Copen_Click();
    }
    std::unique_ptr<Frmspe> window;
};

TEST_F(RemoteOpening, EitherLockOpens) {
    window->Option2->setChecked(true);
    open(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("開門成功"));
    // Lock 2 and lock 1 frames to address 5 differ only in their last byte.
    EXPECT_EQ(sim->received().back(), QByteArray::fromHex("050220"));
    window->Option1->setChecked(true);
    // "5abc" still reaches address 5, as the lock-1 frame shows.
    open(QStringLiteral("5abc"));
    EXPECT_EQ(sim->received().back(), QByteArray::fromHex("050210"));
    EXPECT_TRUE(sim->controller(5).lockOpenedAt[0].isValid());
    // After a successful opening the port is closed again and the button is enabled again.
    EXPECT_FALSE(window->Comm.PortOpen());
    EXPECT_TRUE(window->Copen->isEnabled());
}

// A door the operator didn't choose never opens: with no lock chosen the
// window asks for one and sends nothing.
TEST_F(RemoteOpening, NoLockChosenOpensNothing) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A fresh window starts with neither lock chosen.
    EXPECT_FALSE(window->Option1->isChecked() || window->Option2->isChecked());
    testsupport::typeOver(window->Cdoor, QStringLiteral("5"));
    testsupport::click(window->Copen);
    EXPECT_EQ(dialogs.last(), QStringLiteral("請選擇鎖號!"));
    EXPECT_EQ(dialogs.messages.back().style, 48);
    EXPECT_TRUE(sim->received().empty());
    EXPECT_TRUE(window->Copen->isEnabled());
    testsupport::click(window->Option1);
    testsupport::click(window->Copen);
    EXPECT_EQ(dialogs.last(), QStringLiteral("開門成功"));
    // Exactly one frame was sent, which shows that the earlier refused click sent nothing.
    EXPECT_EQ(sim->received(), std::vector<QByteArray>{QByteArray::fromHex("050210")});
}

// A typed address is taken as typed, never completed to a listed one: 1
// is not 17, whose lock would open.
TEST_F(RemoteOpening, ATypedAddressIsNotCompletedFromTheList) {
    exec(QStringLiteral("insert into doors (地址,dtype1) values ('17','玻')"));
    // The window is rebuilt so its list includes 17 as well as 5.
    window = std::make_unique<Frmspe>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    testsupport::click(window->Option1);
    testsupport::typeOver(window->Cdoor, QStringLiteral("1"));
    testsupport::click(window->Copen);
    // The box keeps "1" instead of completing it to 17; no row has address 1, so nothing is sent.
    EXPECT_EQ(window->Cdoor->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(sim->received().empty());
}

TEST_F(RemoteOpening, NoReplyThenALateOneDoesNotCount) {
    // The reply to the lock-2 request arrives after 3.5 units, too late, so the opening reports
    // 連接失敗 and the port stays open.
    sim->scriptNext(frames::cmdOpenLock2, delayed(3.5));
    open(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("連接失敗"));
    EXPECT_TRUE(window->Comm.PortOpen());
    // The sleep lets the late reply arrive; the next request then gets no reply, and the late
    // bytes must not be taken as its answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(realMs(1)));
    sim->scriptNext(frames::cmdOpenLock2, silence());
    open(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("連接失敗"));
}

TEST_F(RemoteOpening, ClosedDuringItsWaitItSaysNothingMore) {
    sim->scriptNext(frames::cmdOpenLock2, silence());
    window->show();
    // The window closes while the open request is still waiting for its reply.
    QTimer::singleShot(realMs(1.5), window.get(), [this] { window->close(); });
    open(QStringLiteral("5"));
    EXPECT_FALSE(window->isVisible());
    // Closing during the wait suppresses every message, clears the busy cursor and releases the
    // port.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(window->Comm.PortOpen());
}

TEST_F(RemoteOpening, WrongReplyUnknownAddressAndEmptyBox) {
    // A reply from address 6 to a request for 5 counts as a failed opening.
    sim->scriptNext(frames::cmdOpenLock2, fromAddress(6));
    open(QStringLiteral("5"));
    EXPECT_EQ(dialogs.last(), QStringLiteral("開門失敗"));
    const auto shown = dialogs.messages.size();
    open(QStringLiteral("8"));
    open(QStringLiteral("abc"));  // reads as 0, which has no row
    open(QStringLiteral("5.7"));  // a fraction is no controller's address
    // Addresses with no door row, "abc" and "5.7" raise no message and send nothing.
    EXPECT_EQ(dialogs.messages.size(), shown);
    // A blank address asks for a door with the same style as the missing-lock warning; in all,
    // only the first request was sent.
    open(QStringLiteral(" "));
    EXPECT_EQ(dialogs.last(), QStringLiteral("請選擇門號!"));
    EXPECT_EQ(dialogs.messages.back().style, 48);
    EXPECT_EQ(sim->received().size(), 1u);
}

TEST_F(RemoteOpening, EmptyDoorsTableIsPointedOut) {
    // With no door rows, constructing the window is enough to raise the setup message and leave
    // the list empty.
    exec(QStringLiteral("delete * from doors"));
    Frmspe w;
    EXPECT_EQ(dialogs.last(), QStringLiteral(" 請先在系統設置里配置門鎖"));
    EXPECT_EQ(w.Cdoor->count(), 0);
}

// ---- the older lock-settings window ----

class OlderLockSettings : public WindowLine {
protected:
    // Swaps the doors table for the older column set, with door numbers, an integer address, a
    // delay and a lock number.
    void oldLayout() {
        exec(QStringLiteral("drop table doors"));
        exec(QStringLiteral("create table doors (部門號 text, 門號 text, 地址 integer, 延遲 integer, lockno integer)"));
    }
};

// The spinner is clamped to 0 through 25: 24 plus two steps stops at 25, and 1 minus two steps
// stops at 0.
TEST_F(OlderLockSettings, SpinnerStopsAtItsBounds) {
    Frmdoor w;
    w.ttime->setText(QStringLiteral("24"));
    w.UpDown1_UpClick();
    w.UpDown1_UpClick();
    EXPECT_EQ(w.ttime->text(), QStringLiteral("25"));
    w.ttime->setText(QStringLiteral("1"));
    w.UpDown1_DownClick();
    w.UpDown1_DownClick();
    EXPECT_EQ(w.ttime->text(), QStringLiteral("0"));
}

TEST_F(OlderLockSettings, DelaySetInTheControllerAndItsRow) {
    oldLayout();
    exec(QStringLiteral("insert into doors (門號,地址,延遲,lockno) values ('A1',5,12,2)"));
    Frmdoor w;
    w.Taddress->setText(QStringLiteral("5"));
    // Option1[1] chooses the second lock, so delay[1] changes and the row's stored delay becomes
    // the typed 3.
    w.Option1[1]->setChecked(true);
    w.ttime->setText(QStringLiteral("3"));
    w.Command1_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("修改完畢"));
    EXPECT_EQ(sim->controller(5).delay[1], 42);
    EXPECT_EQ(scalar(QStringLiteral("select 延遲 from doors where 門號='A1'")).toInt(), 3);
    // 19 exceeds the 18.2-second limit and is refused before sending; only the first frame was
    // received.
    w.ttime->setText(QStringLiteral("19"));
    w.Command1_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("門鎖延遲時間不能超過18.2秒，控制器無法設置!"));
    EXPECT_EQ(sim->received().size(), 1u);
}

TEST_F(OlderLockSettings, AddAndDuplicateDoorOnTheOldLayout) {
    oldLayout();
    Frmdoor w;
    // A door number containing an apostrophe must be stored without breaking the insert.
    w.Cdoor->setEditText(QStringLiteral("B'2"));
    w.Taddress->setText(QStringLiteral("7"));
    w.Cmdadd_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("已經添加完畢"));
    // Adding the same door and address again is refused, leaving one row whose delay is 12
    // although ttime was never set here.
    w.Cmdadd_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("門號地址重复,請重設"));
    EXPECT_EQ(count(QStringLiteral("doors")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select 延遲 from doors")).toInt(), 12);
}

// Typing a door number empties the address; only a pick from the list loads
// the stored one, so a door can be moved to an address typed after it.
TEST_F(OlderLockSettings, ATypedDoorNumberLoadsNothing) {
    oldLayout();
    exec(QStringLiteral("insert into doors (門號,地址,延遲,lockno) values ('A1',5,12,2)"));
    exec(QStringLiteral("insert into doors (門號,地址,延遲,lockno) values ('B2',6,12,1)"));
    Frmdoor w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A pick from the list loads A1's stored address 5.
    testsupport::pickFromList(w.Cdoor, QStringLiteral("A1"));
    EXPECT_EQ(w.Taddress->text(), QStringLiteral("5"));
    testsupport::typeOver(w.Cdoor, QStringLiteral("B2"));
    // Typing B2 and tabbing away clears the address instead of loading B2's address 6.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(w.Taddress->text().isEmpty());
    testsupport::typeOver(w.Taddress, QStringLiteral("8"));
    // Yes is queued as the answer to the confirmation before Command4 asks it.
    dialogs.answer(ui::vbYes);
    testsupport::click(w.Command4);
    EXPECT_EQ(dialogs.texts().front(), QStringLiteral("确信要修改B2號門嗎?"));
    // Only B2 moves to the typed address 8; A1 keeps 5.
    EXPECT_EQ(scalar(QStringLiteral("select 地址 from doors where 門號='B2'")).toInt(), 8);
    EXPECT_EQ(scalar(QStringLiteral("select 地址 from doors where 門號='A1'")).toInt(), 5);
}

TEST_F(OlderLockSettings, InitialiseSendsNoSecondFrameAfterASilentFirst) {
    // The clear-memory request gets no reply, so the initialisation stops after that first frame.
    sim->scriptNext(frames::cmdClearMemory, silence());
    Frmdoor w;
    w.Taddress->setText(QStringLiteral("5"));
    w.Cmdtest_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("初始化出錯..."));
    EXPECT_EQ(sim->received().size(), 1u);
    // A second click with the simulator answering again succeeds and leaves the status label
    // empty.
    w.Cmdtest_Click();
    EXPECT_EQ(dialogs.last(), QStringLiteral("初始化成功"));
    EXPECT_TRUE(w.mesg->text().isEmpty());
}

TEST_F(OlderLockSettings, LiveLayoutGivesMessagesNotCrashes) {
    Frmdoor w;  // the live doors table has no door numbers
    w.Cdoor->setEditText(QStringLiteral("A1"));
    w.Taddress->setText(QStringLiteral("5"));
    // Adding against the live table raises some message instead of crashing, and inserts no row.
    w.Cmdadd_Click();
    EXPECT_FALSE(dialogs.last().isEmpty());
    EXPECT_EQ(count(QStringLiteral("doors")), 0);
}

}  // namespace
