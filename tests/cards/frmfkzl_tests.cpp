// Card-list rebuild against the controller simulator: the list erased, every
// issued card of the address downloaded again with its windows, and the
// retry box for a card that gets no echo.
#include "app.h"
#include "frmfkzl.h"
#include "cardfixture.h"
#include "serialport.h"
#include "simulator.h"
#include "fit.h"
#include "operator.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

// Each test starts with one simulated controller at address 4 and two door rows, 4 and 9, so the
// address box lists two addresses but only address 4 has a simulated controller behind it.
class Rebuild : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        sim->addController(4);
        for (int a : {4, 9})
            app::db.Execute(QStringLiteral("insert into doors (地址) values (%1)").arg(a));
    }
    // A QPointer reads null once its widget is gone, and tests that never open a window leave it
    // null; deleting null does nothing.
    void TearDown() override
    {
        delete window.data();
        LineTest::TearDown();
    }
    void issue(const cardstore::IssuedCard& c) { cardstore::insertIssued(app::db, c); }
    // If the address is not listed, findText gives -1 and setCurrentIndex(-1) leaves no address
    // chosen.
    void open(int address)
    {
        window = new FrmFKZL();
        window->show();
        window->Combo1->setCurrentIndex(window->Combo1->findText(QString::number(address)));
    }
    // The run's own serial port is a child of the window; each test that reaches the controller
    // expects it closed again when the run ends, whether the run succeeded or failed.
    bool portOpen() const { return window->findChild<serial::SerialPort*>()->PortOpen(); }

    QPointer<FrmFKZL> window;
};

// Cards are issued out of order (000300, 000100, 000200) and one belongs to address 9, so the list
// that ends on the controller shows both the ordering and the filtering by address.
TEST_F(Rebuild, ControllerListEndsEqualToTheIssuedCards)
{
    // The only card with a full window, covering dates, weekdays 1 to 5 and times 08:30 to 18:00.
    cardstore::IssuedCard windowed = testCard(4, "000300", 1, 3);
    windowed.startDate = QDate(2026, 1, 5);
    windowed.endDate = QDate(2027, 12, 31);
    windowed.startWeekday = 1;
    windowed.endWeekday = 5;
    windowed.startTime = QTime(8, 30);
    windowed.endTime = QTime(18, 0);
    issue(windowed);
    issue(testCard(4, "000100", 0, 2));
    issue(testCard(4, "000200"));
    issue(testCard(9, "000400"));
    // Stored as "no window": weekdays 0 and 0, times 00:00 to 00:00.
    app::db.Execute("update faka set 開始時間=#00:00:00#,截止時間=#00:00:00# where 卡號='000200'");
    // A stray card the controller already holds; the erasure must remove it, since the controller
    // ends with exactly the three issued cards.
    sim->edit(4, [](ctlsim::Controller& c) { c.cards["999999"] = ctlsim::Card{"0000999999", 0, 0, {}}; });

    open(4);
    window->Command1_Click();

    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"重整成功！"}));
    // Text1 counts the cards downloaded, three here, not the four issued rows.
    EXPECT_EQ(window->Text1->text(), "3");
    EXPECT_EQ(window->cardCount(), 0);
    EXPECT_FALSE(window->PrgBar->isVisible());
    EXPECT_FALSE(portOpen());

    const auto frames = sim->received();
    ASSERT_EQ(frames.size(), 4u);
    // The erasure frame, whose last byte is 0x0C, goes first, before any card frame.
    EXPECT_EQ(frames[0].toHex(), "04020c");
    // Bytes 8 to 10 of each card frame carry the card number, so the three frames show the
    // download order.
    EXPECT_EQ(frames[1].mid(8, 3).toHex(), "000100");  // in card-number order
    EXPECT_EQ(frames[2].mid(8, 3).toHex(), "000200");
    EXPECT_EQ(frames[3].mid(8, 3).toHex(), "000300");

    const ctlsim::Controller c = sim->controller(4);
    ASSERT_EQ(c.cards.size(), 3u);
    EXPECT_EQ(c.cards.at("000300").physical, "0000000300");
    EXPECT_EQ(c.cards.at("000300").window.toHex(), "2627217205310818300015");
    EXPECT_EQ(c.cards.at("000100").passMode2, 2);
    // 000100 was issued without dates, yet its window bytes are not all zero; compare 000200,
    // stored as no window, which gives all zeros.
    EXPECT_EQ(c.cards.at("000100").window.toHex(), "0000004000000000000000");
    EXPECT_EQ(c.cards.at("000200").window.toHex(), "0000000000000000000000");
}

// Three cards and the second download unanswered: the frames should read erasure, card 1, card 2,
// card 2 again, card 3, five in all.
TEST_F(Rebuild, RetryRepeatsTheCardThatGotNoEcho)
{
    issue(testCard(4, "000001"));
    issue(testCard(4, "000002"));
    issue(testCard(4, "000003"));
    // Scripts queue per command code: the first 0x0A download is answered normally, the next one
    // gets no reply.
    sim->scriptNext(0x0A, {});
    ctlsim::Script silent;
    silent.silent = true;
    sim->scriptNext(0x0A, silent);
    // The box is answered with Retry, so the silent card is sent once more instead of the run
    // stopping.
    dialogs.answer(ui::vbRetry);
    open(4);
    window->Command1_Click();

    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].prompt, "   通信故障!");
    // Style 5 is the Retry/Cancel box.
    EXPECT_EQ(dialogs.messages[0].style, 5);
    EXPECT_EQ(dialogs.messages[0].title, "出錯");
    EXPECT_EQ(dialogs.messages[1].prompt, "重整成功！");
    EXPECT_EQ(sim->controller(4).cards.size(), 3u);
    const auto frames = sim->received();
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[2], frames[3]);  // the same card again
}

// The cancelled run says which cards the erased list now lacks.
TEST_F(Rebuild, CancelEndsTheRunWithTheListPartlyRebuilt)
{
    // The second download is lost and Cancel is chosen, so only the first card is confirmed: three
    // frames sent (erasure, card 1, card 2) and one card on the controller.
    for (const char* card : {"000001", "000002", "000003"})
        issue(testCard(4, card));
    sim->scriptNext(0x0A, {});
    ctlsim::Script lost;
    lost.lost = true;
    sim->scriptNext(0x0A, lost);
    dialogs.answer(ui::vbCancel);
    open(4);
    window->Command1_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"   通信故障!",
                                                     "重整已取消：地址 4 的控制器名單已清除，只確認下載了 1 張卡，可能還缺 2 張："
                                                     "000002、000003。這些卡在此門上不能開門，請再次重整。"}));
    EXPECT_EQ(window->cardCount(), 1);
    // After the cancel, Text1 and cardCount both show the one confirmed card, not the three
    // issued.
    EXPECT_EQ(window->Text1->text(), "1");
    EXPECT_EQ(sim->received().size(), 3u);
    EXPECT_EQ(sim->controller(4).cards.size(), 1u);
}

// The erasure echo is delayed 3500 ms, longer than the run waits, so it counts as no echo and no
// card is sent after the erasure.
TEST_F(Rebuild, LateErasureEchoIsNoEcho)
{
    issue(testCard(4, "000001"));
    open(4);
    ctlsim::Script late;
    late.delayMs = 3500;
    sim->scriptNext(0x0C, late);
    window->Command1_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"通信故障！"}));
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(sim->received().size(), 1u);  // nothing downloaded
}

// The erasure answered by another address: the operator is told, and the
// port is closed for the next try.
TEST_F(Rebuild, WrongErasureEchoIsToldAndClosesThePort)
{
    // The erasure echo carries address 5 instead of 4; the run stops after the single erasure
    // frame.
    issue(testCard(4, "000001"));
    open(4);
    ctlsim::Script wrong;
    wrong.replyAddress = 5;
    sim->scriptNext(0x0C, wrong);
    window->Command1_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"控制器應答出錯，名單可能已部分清除，請重新重整！"}));
    EXPECT_FALSE(portOpen());
    EXPECT_EQ(sim->received().size(), 1u);
}

// Rows that no frame can carry: each is named with its reason before the
// controller's list is touched, and the operator chooses.
class UnsendableRows : public Rebuild {
protected:
    // Six cards, four of them broken in different ways: 000002 has no lock-one pass mode, 000003
    // has an 11-digit physical number, 000004 has lock-two state 7, and 000005 has weekday 9. Only
    // 000001 and 000006 can go.
    void SetUp() override
    {
        Rebuild::SetUp();
        issue(testCard(4, "000001"));
        issue(testCard(4, "000002"));
        cardstore::IssuedCard longNumber = testCard(4, "000003");
        longNumber.physical = "12345678901";
        issue(longNumber);
        issue(testCard(4, "000004"));
        issue(testCard(4, "000005"));
        issue(testCard(4, "000006"));
        app::db.Execute("update faka set ctrl_state1=null where 卡號='000002'");
        app::db.Execute("update faka set ctrl_state2=7 where 卡號='000004'");
        app::db.Execute("update faka set 開始星期=1,截止星期=9 where 卡號='000005'");
        // The stray card shows whether the list was touched: declining leaves it, going on erases
        // it.
        sim->edit(4, [](ctlsim::Controller& c) { c.cards["999999"] = ctlsim::Card{"0000999999", 0, 0, {}}; });
        open(4);
    }
    static QString named()
    {
        return "以下卡無法下載到控制器：\n000002：鎖一沒有選定通行方式\n000003：物理卡號不是1到10位數字\n"
               "000004：鎖二沒有選定通行方式\n000005：星期範圍不正確\n\n是否不下載這些卡，繼續重整？";
    }
};

TEST_F(UnsendableRows, StoppingLeavesTheControllerAsItWas)
{
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].prompt, named());
    // 4 + 48 + 256 is a Yes/No box with the warning icon and the second button as default.
    EXPECT_EQ(dialogs.messages[0].style, 4 + 48 + 256);  // No, the default, stops
    EXPECT_TRUE(sim->received().empty());
    // Nothing was sent, so the one stray card is still all the controller holds.
    EXPECT_EQ(sim->controller(4).cards.size(), 1u);
}

TEST_F(UnsendableRows, GoingOnSendsEveryOtherCard)
{
    // Yes skips the four named rows; the two good cards go after the erasure.
    dialogs.answer(ui::vbYes);
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].prompt, named());
    EXPECT_EQ(dialogs.messages[1].prompt, "重整完畢！已下載 2 張卡；4 張卡無法下載，控制器中沒有這些卡。");
    const ctlsim::Controller c = sim->controller(4);
    ASSERT_EQ(c.cards.size(), 2u);
    EXPECT_EQ(c.cards.count("000001"), 1u);
    EXPECT_EQ(c.cards.count("000006"), 1u);
    EXPECT_EQ(sim->received().size(), 3u);  // the erasure and two cards: no retry box
    EXPECT_EQ(window->Text1->text(), "2");
}

// A window column that holds something no reader takes as a date, a
// weekday or a time would go out as no window at all: the card would open
// the door at any day and hour. Such a row is named like any other.
TEST_F(Rebuild, RowsWithUnreadableWindowsAreNamedAndNotSent)
{
    // Each entry writes one unreadable text into one window column of an otherwise fully windowed
    // card, together with the reason line the box must show for it.
    struct Unreadable {
        const char* card;
        const char* column;
        const char* stored;
        const char* reason;
    };
    const Unreadable rows[] = {
        {"000011", "開始時間", "'25:99:00'", "000011：開始時間「25:99:00」無法識別"},
        {"000012", "開始日期", "'garbage'", "000012：開始日期「garbage」無法識別"},
        {"000013", "截止日期", "'2026-02-30'", "000013：截止日期「2026-02-30」無法識別"},
        {"000014", "截止星期", "'Fri'", "000014：截止星期「Fri」無法識別"},
        {"000015", "開始時間", "''", "000015：開始時間「」無法識別"},
    };
    cardstore::IssuedCard windowed = testCard(4, "000010");
    windowed.startDate = QDate(2026, 1, 1);
    windowed.endDate = QDate(2026, 12, 31);
    windowed.startWeekday = 1;
    windowed.endWeekday = 5;
    windowed.startTime = QTime(8, 0);
    windowed.endTime = QTime(18, 0);
    QStringList named;
    for (const Unreadable& r : rows) {
        windowed.card = r.card;
        windowed.physical = QStringLiteral("0000") + r.card;
        issue(windowed);
        // Raw SQL puts the text into the column as stored, bypassing the typed values that issue()
        // writes.
        rawSql(QStringLiteral("update faka set %1=%2 where 卡號='%3'")
                   .arg(QString::fromUtf8(r.column), QString::fromUtf8(r.stored), QString::fromUtf8(r.card))
                   .toUtf8()
                   .constData());
        named << QString::fromUtf8(r.reason);
    }
    windowed.card = "000016";
    windowed.physical = "0000000016";
    issue(windowed);  // every window readable: it goes
    window = new FrmFKZL();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    testsupport::pickFromList(window->Combo1, "4");
    dialogs.answer(ui::vbYes);
    testsupport::click(window->Command1);

    ASSERT_EQ(dialogs.messages.size(), 2u);
    // The reasons appear in the order the rows were issued, one per line, between the fixed head
    // and the closing question.
    EXPECT_EQ(dialogs.messages[0].prompt, "以下卡無法下載到控制器：\n" + named.join('\n') + "\n\n是否不下載這些卡，繼續重整？");
    EXPECT_EQ(dialogs.messages[1].prompt, "重整完畢！已下載 1 張卡；5 張卡無法下載，控制器中沒有這些卡。");
    const ctlsim::Controller c = sim->controller(4);
    ASSERT_EQ(c.cards.size(), 1u);
    EXPECT_EQ(c.cards.count("000016"), 1u);
    EXPECT_EQ(sim->received().size(), 2u);  // the erasure and the one card
}

// A controller holds years 2000 to 2099 only: a stored date outside them is
// named as unsendable rather than sent as another year.
TEST_F(Rebuild, ARowDatedOutsideTheYearsAControllerHoldsIsNamedUnsendable)
{
    // Builds a card for address 4 with only its dates set; the rest comes from testCard.
    const auto dated = [](const char* card, QDate from, QDate to) {
        cardstore::IssuedCard c = testCard(4, card);
        c.startDate = from;
        c.endDate = to;
        return c;
    };
    // An end date of 2099-12-31 is still inside the range, while 2150 and 1999 each fall outside
    // it at one end.
    issue(dated("000001", QDate(2024, 1, 1), QDate(2099, 12, 31)));
    issue(dated("000002", QDate(2024, 1, 1), QDate(2150, 12, 31)));
    issue(dated("000003", QDate(1999, 12, 31), QDate(2024, 1, 1)));
    open(4);
    dialogs.answer(ui::vbYes);
    QTest::mouseClick(window->Command1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].prompt,
              "以下卡無法下載到控制器：\n000002：日期不在2000/01/01至2099/12/31之間\n"
              "000003：日期不在2000/01/01至2099/12/31之間\n\n是否不下載這些卡，繼續重整？");
    const ctlsim::Controller c = sim->controller(4);
    ASSERT_EQ(c.cards.size(), 1u);
    EXPECT_EQ(c.cards.count("000001"), 1u);
}

// With no card issued for address 4, the run still erases the controller's list, dropping the
// stray card, before reporting that no card is issued.
TEST_F(Rebuild, AddressWithoutCardsStillHasItsListErased)
{
    sim->edit(4, [](ctlsim::Controller& c) { c.cards["999999"] = ctlsim::Card{"0000999999", 0, 0, {}}; });
    open(4);
    window->Command1_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"沒有發卡信息！"}));
    EXPECT_TRUE(sim->controller(4).cards.empty());
}

// The window is neither shown nor given an address. The box lists the two door rows, and the run
// stops before any frame goes out.
TEST_F(Rebuild, NothingIsSentWithoutAnAddress)
{
    window = new FrmFKZL();
    EXPECT_EQ(window->windowTitle(), "發卡信息重整");
    EXPECT_EQ(window->Combo1->count(), 2);
    window->Command1_Click();
    EXPECT_EQ(dialogs.texts(), (std::vector<QString>{"請先選擇地址!"}));
    EXPECT_TRUE(sim->received().empty());
}

// Enter in the address box is no press of 開始: the controller's list is
// erased only by the button itself.
TEST_F(Rebuild, EnterInTheAddressBoxStartsNothing)
{
    // Only Return is pressed in the address box, with the window active and the box focused; no
    // dialog appears and no frame is sent.
    issue(testCard(4, "000100"));
    open(4);
    QApplication::setActiveWindow(window);
    window->Combo1->setFocus();
    QTest::keyClick(window->Combo1, Qt::Key_Return);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(sim->received().empty());
}

// The addresses stand in ascending order and show whole; the progress bar
// of a run moves none of the window's controls.
TEST_F(Rebuild, ChosenByMouseTheRunMovesNothing)
{
    // Doors 12 and 1 are added after 4 and 9. The list must read 1, 4, 9, 12, which is numeric
    // order; text order would put "12" before "4".
    for (int a : {12, 1})
        app::db.Execute(QStringLiteral("insert into doors (地址) values (%1)").arg(a));
    issue(testCard(4, "000100"));
    issue(testCard(4, "000200"));
    window = new FrmFKZL();
    QStringList listed;
    for (int i = 0; i < window->Combo1->count(); ++i)
        listed << window->Combo1->itemText(i);
    EXPECT_EQ(listed, (QStringList{"1", "4", "9", "12"}));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    testsupport::pickFromList(window->Combo1, "4");
    EXPECT_EQ(testsupport::fitProblems(window), QStringList());
    const auto places = [this] {
        return testsupport::placesOf(window, {window->Command1, window->Command2, window->Combo1});
    };
    const QList<QRect> at = places();
    QList<QList<QRect>> whileRunning;
    // Records the three controls' places at every progress step while the bar is visible, to
    // compare them with the places before the run.
    QObject::connect(window->PrgBar, &QProgressBar::valueChanged, window, [&] {
        if (window->PrgBar->isVisible())
            whileRunning << places();
    });
    testsupport::click(window->Command1);
    EXPECT_EQ(dialogs.last(), "重整成功！");
    ASSERT_FALSE(whileRunning.isEmpty());
    // Both the first placement taken during the run and the placement after it must match the one
    // before the run.
    EXPECT_EQ(whileRunning.front(), at);
    EXPECT_EQ(places(), at);
}

}  // namespace
