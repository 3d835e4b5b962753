// Card download, delete and the card-issuer read against the simulator.
#include "simline.h"

#include <QTimer>

using controller::addtodoor;
using controller::delfromdoor;

namespace {

// The fixture builds on SimLine, which supplies port, sim and the scripting helpers silence,
// fromAddress, delayed, script and brokenPort.
class CardExchanges : public SimLine {
protected:
    // The entry defaults to address 5 with a seven-digit physical number and a window through
    // 2026. Each test spoils or changes single fields of it.
    frames::CardEntry entry(int address = 5) const {
        frames::CardEntry e;
        e.address = address;
        e.physical = QStringLiteral("1234567");
        e.card = QStringLiteral("012345");
        e.startDate = QDate(2026, 1, 1);
        e.endDate = QDate(2026, 12, 31);
        e.passMode1 = 1;
        e.passMode2 = 2;
        return e;
    }
    // These hooks log every message shown (text and style) and every pointer switch. Tests can
    // then check what a call would have shown the operator.
    controller::WindowHooks recording() {
        return {[this](const QString& text, int style) { shown.emplace_back(text, style); },
                [this](bool on) { pointer.push_back(on); }};
    }
    std::vector<std::pair<QString, int>> shown;
    std::vector<bool> pointer;
};

TEST_F(CardExchanges, AddPutsTheCardIntoTheControllerAndClosesThePort) {
    auto e = entry();
    EXPECT_TRUE(addtodoor(port, e, controller::cardIssueAdd, recording()));
    EXPECT_EQ(e.physical, QStringLiteral("0001234567"));  // padded for the caller
    EXPECT_FALSE(port.PortOpen());
    // The simulator holds exactly one card under 012345, with the padded physical number and both
    // pass modes as sent.
    const auto cards = sim->controller(5).cards;
    ASSERT_EQ(cards.count(QStringLiteral("012345")), 1u);
    const auto& card = cards.at(QStringLiteral("012345"));
    EXPECT_EQ(card.physical, QStringLiteral("0001234567"));
    EXPECT_EQ(card.passMode1, 1);
    EXPECT_EQ(card.passMode2, 2);
    EXPECT_EQ(card.window.toHex(), QByteArray("2626215201310000000000"));
    EXPECT_TRUE(shown.empty());
}

// Each case scripts only the next add-card exchange. Every failure must still leave the port
// closed.
TEST_F(CardExchanges, AddFailsOnSilenceWrongEchoAndLateEcho) {
    struct Case {
        const char* name;
        ctlsim::Script script;
    } cases[] = {
        {"silent", silence()},
        {"wrong address", fromAddress(6)},
        {"wrong first byte, right one after", script([](ctlsim::Script& s) { s.before = QByteArray(1, '\x07'); })},
        {"echo at 2.5 s", delayed(2.5)},
    };
    for (const auto& c : cases) {
        sim->scriptNext(frames::cmdAddCard, c.script);
        auto e = entry();
        EXPECT_FALSE(addtodoor(port, e)) << c.name;
        EXPECT_FALSE(port.PortOpen()) << c.name;
        // Running events for one real second drains any echo that arrives late. That keeps it from
        // being read as the answer to the next case.
        runEvents(realMs(1));  // a late echo lands and goes nowhere
    }
}

// An echo at 1.4 s succeeds while one at 2.5 s failed above, so the wait limit lies between those
// two times.
TEST_F(CardExchanges, AddEchoJustInsideTheLimitCounts) {
    sim->scriptNext(frames::cmdAddCard, delayed(1.4));
    auto e = entry();
    EXPECT_TRUE(addtodoor(port, e));
}

// The first echo lands at 2.6 s, after addtodoor has given up. The second add is silent, so only
// the stale echo could make it succeed, and it must not.
TEST_F(CardExchanges, LateEchoOfAnEarlierAddNeverConfirmsTheNext) {
    sim->scriptNext(frames::cmdAddCard, delayed(2.6));
    auto first = entry();
    EXPECT_FALSE(addtodoor(port, first));
    std::this_thread::sleep_for(std::chrono::milliseconds(realMs(1)));  // the late echo lands
    sim->scriptNext(frames::cmdAddCard, silence());
    auto second = entry();
    second.card = QStringLiteral("654321");
    EXPECT_FALSE(addtodoor(port, second));
}

// Each spoiled field breaks one encoding rule, and so do the two deletes (a seven-digit card,
// address 105). With nothing written, waitForFrames sees no frame within 100 ms.
TEST_F(CardExchanges, ArgumentsThatCannotBeEncodedSendNothing) {
    const std::function<void(frames::CardEntry&)> spoil[] = {
        [](auto& e) { e.card = QStringLiteral("12345"); },
        [](auto& e) { e.physical = QStringLiteral("12345678901"); },
        [](auto& e) { e.physical = QStringLiteral("12345a"); },
        [](auto& e) { e.address = 100; },
        [](auto& e) { e.address = 261; },  // would wrap to 5
        [](auto& e) { e.passMode1 = 4; },
    };
    for (const auto& change : spoil) {
        auto e = entry();
        change(e);
        EXPECT_FALSE(addtodoor(port, e));
    }
    EXPECT_FALSE(delfromdoor(port, 5, QStringLiteral("1234567")));
    EXPECT_FALSE(delfromdoor(port, 105, QStringLiteral("123456")));
    EXPECT_FALSE(sim->waitForFrames(1, 100));
}

// Only cardIssueAdd reports a port that will not open: it shows brokenPortWhy() with style 48. The
// rebuild and extension variants fail without showing anything.
TEST_F(CardExchanges, PortThatCannotOpenReportedOnlyByTheCardIssueVariant) {
    brokenPort(7);
    auto e = entry();
    EXPECT_FALSE(addtodoor(port, e, controller::cardIssueAdd, recording()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, brokenPortWhy());
    EXPECT_EQ(shown[0].second, 48);
    EXPECT_TRUE(pointer.empty());  // the caller's hourglass is the caller's to switch off
    shown.clear();
    EXPECT_FALSE(addtodoor(port, e, controller::rebuildAdd, recording()));
    EXPECT_FALSE(addtodoor(port, e, controller::extensionAdd, recording()));
    EXPECT_TRUE(shown.empty());
}

// The extension variant on the same entry takes at least 0.2 s, while the rebuild variant takes
// less.
TEST_F(CardExchanges, ExtensionVariantPausesBeforeWritingAndAfterTheEcho) {
    auto e = entry();
    const serial::Stopwatch took;
    EXPECT_TRUE(addtodoor(port, e, controller::extensionAdd));
    EXPECT_GE(took.seconds(), 0.2);
    const serial::Stopwatch plain;
    EXPECT_TRUE(addtodoor(port, e, controller::rebuildAdd));
    EXPECT_LT(plain.seconds(), 0.2);
}

// A second addtodoor started 0.3 s into a 1 s wait returns false at once. Only the first
// exchange's single frame reaches the simulator.
TEST_F(CardExchanges, SecondPressDuringTheWaitStartsNoSecondExchange) {
    sim->scriptNext(frames::cmdAddCard, delayed(1));
    bool second = true;
    QTimer::singleShot(realMs(0.3), [&] {
        auto again = entry();
        second = addtodoor(port, again);
    });
    auto e = entry();
    EXPECT_TRUE(addtodoor(port, e));
    EXPECT_FALSE(second);
    EXPECT_EQ(sim->received().size(), 1u);
}

// Both closing the port and deleting the port object during a silent wait end the exchange with
// false. exchangesRunning back at 0 shows the running count was released either way.
TEST_F(CardExchanges, WindowClosingDuringTheWaitEndsItSafely) {
    sim->scriptNext(frames::cmdAddCard, silence());
    QTimer::singleShot(realMs(0.3), [&] { port.setPortOpen(false); });
    auto e = entry();
    EXPECT_FALSE(addtodoor(port, e));

    auto* windowPort = new serial::SerialPort;
    controller::configurePort(*windowPort);
    sim->scriptNext(frames::cmdDeleteCard, silence());
    QTimer::singleShot(realMs(0.3), [&] { delete windowPort; });
    EXPECT_FALSE(delfromdoor(*windowPort, 5, QStringLiteral("012345")));
    EXPECT_EQ(app::exchangesRunning, 0);
}

TEST_F(CardExchanges, DeleteTakesTheCardOut) {
    auto e = entry();
    ASSERT_TRUE(addtodoor(port, e));
    EXPECT_TRUE(delfromdoor(port, 5, QStringLiteral("012345")));
    EXPECT_TRUE(sim->controller(5).cards.empty());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(sim->received().back(), QByteArray::fromHex("05050d012345"));
}

TEST_F(CardExchanges, DeleteFailsOnSilenceAndWrongEcho) {
    sim->scriptNext(frames::cmdDeleteCard, silence());
    EXPECT_FALSE(delfromdoor(port, 5, QStringLiteral("012345")));
    sim->scriptNext(frames::cmdDeleteCard, fromAddress(4));
    EXPECT_FALSE(delfromdoor(port, 5, QStringLiteral("012345")));
    EXPECT_FALSE(delfromdoor(port, 9, QStringLiteral("012345")));  // nobody at 9
    EXPECT_FALSE(port.PortOpen());
}

// ---- the card issuer ----

TEST_F(CardExchanges, ReadCardGivesThePhysicalNumberAndClosesThePort) {
    sim->presentCard(QStringLiteral("0000123456"));
    port.setPortOpen(true);  // an open port is closed and set up again
    // An open port is closed and set up again, the number is returned, and the port is left
    // closed. The pointer hook is switched on and then off exactly once.
    EXPECT_EQ(controller::ReadCard(port, 1, recording()), QStringLiteral("0000123456"));
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(pointer, (std::vector<bool>{true, false}));
    EXPECT_EQ(sim->received().back(), QByteArray::fromHex("01020b"));
}

// A reply longer than the usual one is still accepted, and the number is read from it.
TEST_F(CardExchanges, ReadCardLongerReplyAccepted) {
    sim->scriptNext(frames::cmdReadCard,
                    script([](ctlsim::Script& s) { s.reply = QByteArray::fromHex("01070400001a345699"); }));
    EXPECT_EQ(controller::ReadCard(port, 1, recording()), QStringLiteral("0000203456"));
}

// When no card is presented the controller gives no answer. The caller sees 通信出錯 with style 48,
// and the port is closed.
TEST_F(CardExchanges, ReadCardWithoutAnswerSaysSo) {
    sim->presentCard(QString());
    EXPECT_FALSE(controller::ReadCard(port, 1, recording()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("通信出錯"), 48));
    EXPECT_FALSE(port.PortOpen());
}

// A malformed reply shows a different text, 通訊出錯 with style 0, and unlike silence it leaves the
// port open.
TEST_F(CardExchanges, ReadCardWrongReplyLeavesThePortOpen) {
    sim->scriptNext(frames::cmdReadCard,
                    script([](ctlsim::Script& s) { s.reply = QByteArray::fromHex("0108040000123456"); }));
    EXPECT_FALSE(controller::ReadCard(port, 1, recording()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(QStringLiteral("通訊出錯"), 0));
    EXPECT_TRUE(port.PortOpen());
}

// A reply cut after 7 bytes counts as no answer and shows the same text as silence.
TEST_F(CardExchanges, ReadCardPartialReplyIsATimeout) {
    sim->presentCard(QStringLiteral("0000123456"));
    sim->scriptNext(frames::cmdReadCard, script([](ctlsim::Script& s) { s.cutAfter = 7; }));
    EXPECT_FALSE(controller::ReadCard(port, 1, recording()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("通信出錯"));
}

// A port that cannot open sends no frame within 50 ms. The only message is brokenPortWhy() with
// style 48.
TEST_F(CardExchanges, ReadCardOnAPortThatCannotOpen) {
    brokenPort(8);
    EXPECT_FALSE(controller::ReadCard(port, 1, recording()));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::make_pair(brokenPortWhy(), 48));
    EXPECT_FALSE(sim->waitForFrames(1, 50));
}

}  // namespace
