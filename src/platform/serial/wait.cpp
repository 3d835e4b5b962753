/*
 * Runs the timed waits of a serial exchange, all on one process-wide clock: the system's steady
 * clock by default, or a faster scaled one that tests install. Each wait starts a 5 ms timer and
 * lets the event loop sleep between polls of the port's waiting count. It holds the port through a
 * QPointer, so a port destroyed by a handler during the wait ends it with false. waitFor is the
 * base poll. waitForBytes wraps it with a narrower device wake-up, and waitForReply adds a wait
 * for spare bytes. settle drains noise after a timeout before a frame goes out, and staysQuiet
 * checks that nothing followed a reply.
 */
#include "wait.h"

#include "serialport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace serial {

namespace {

class SteadyClock : public WaitClock {
public:
    std::chrono::nanoseconds now() const override {
        return std::chrono::steady_clock::now().time_since_epoch();
    }
    void sleep(std::chrono::nanoseconds d) const override { std::this_thread::sleep_for(d); }
};

// Time counts from when this clock was made, multiplied by factor, and sleeps are divided by it:
// with factor 10, a 2-second limit passes after 0.2 real seconds.
class ScaledClock : public WaitClock {
public:
    explicit ScaledClock(double factor) : factor(factor) {}
    std::chrono::nanoseconds now() const override {
        const auto real = std::chrono::steady_clock::now() - origin;
        return std::chrono::nanoseconds(qint64(double(real.count()) * factor));
    }
    void sleep(std::chrono::nanoseconds d) const override {
        std::this_thread::sleep_for(std::chrono::nanoseconds(qint64(double(d.count()) / factor)));
    }

private:
    double factor;
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
};

// A function-local static, so a clock exists before the first wait. Replacing the pointer changes
// the clock for every later wait.
std::shared_ptr<const WaitClock>& installed() {
    static std::shared_ptr<const WaitClock> clock = std::make_shared<SteadyClock>();
    return clock;
}

// How often a wait looks at the clock when no byte wakes it: arrivals
// wake it at once through the port's notifier.
constexpr int tickMs = 5;

}  // namespace

const WaitClock& waitClock() { return *installed(); }

void setWaitClock(std::shared_ptr<const WaitClock> clock) {
    // nullptr puts the steady clock back, so the pointer is never empty when waitClock
    // dereferences it.
    installed() = clock ? std::move(clock) : std::make_shared<SteadyClock>();
}

std::shared_ptr<const WaitClock> scaledClock(double factor) { return std::make_shared<ScaledClock>(factor); }

Stopwatch::Stopwatch() : start(waitClock().now()) {}

void Stopwatch::restart() { start = waitClock().now(); }

double Stopwatch::seconds() const {
    return std::chrono::duration<double>(waitClock().now() - start).count();
}

// With limit 2 and exactly 2.0 seconds passed, AtLeast reports passed and MoreThan does not.
bool Stopwatch::passed(double limit, Limit how) const {
    const double s = seconds();
    return how == Limit::AtLeast ? s >= limit : s > limit;
}

bool waitFor(SerialPort& port, const std::function<bool(int)>& done, double limit, Limit how,
             const Stopwatch& from) {
    QPointer<SerialPort> alive(&port);
    // The timer has no slot: its events alone make processEvents return every 5 ms, so the limit
    // is checked even when no byte arrives.
    QTimer tick;
    tick.start(tickMs);
    for (;;) {
        if (!alive || !alive->PortOpen())
            return false;
        // done is tested before the limit, so bytes that are already there when the limit passes
        // still count as arrived.
        if (done(alive->InBufferCount()))
            return true;
        if (from.passed(limit, how)) {
            // Only this timeout path marks the line. A closed port returns false without it.
            alive->markUnanswered();
            return false;
        }
        // Sleeps until a byte, the tick or another event arrives.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool settle(SerialPort& port) {
    QPointer<SerialPort> alive(&port);
    QTimer tick;
    tick.start(tickMs);
    const Stopwatch since;
    // A cap, so a line that never falls quiet still ends the loop.
    const double longest = 3 * port.quietPeriod();
    while (alive && alive->isSettling() && !since.passed(longest, Limit::AtLeast)) {
        alive->setInBufferCount(0);
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!alive || !alive->PortOpen())
        return false;
    // Also reached when the cap ended the loop while isSettling still held; settling ends here
    // either way.
    alive->settled();
    return true;
}

bool waitForBytes(SerialPort& port, int n, double limit, Limit how, const Stopwatch& from) {
    QPointer<SerialPort> alive(&port);
    // For n of 0 or 1 the device keeps waking at every byte; afterwards wakeAt(0) restores that,
    // but only if the port still exists.
    if (n > 1)
        port.wakeAt(n);
    const bool arrived = waitFor(port, [n](int count) { return count >= n; }, limit, how, from);
    if (n > 1 && alive)
        alive->wakeAt(0);
    return arrived;
}

// Well beyond the gaps between a reply's bytes, and beyond the wait's own
// tick, at which it may first see a byte that came.
double replyGap(const SerialPort& port) { return std::max(0.1, 4 * port.byteTime()); }

// What a byte may take from the wire to the wait beyond its own time:
// an adapter passes bytes on in batches (a USB one every 16 ms).
constexpr double deliverySeconds = 0.02;

bool waitForReply(SerialPort& port, int n, int spare, double limit, Limit how, const Stopwatch& from) {
    QPointer<SerialPort> alive(&port);
    if (!waitForBytes(port, n, limit, how, from))
        return false;
    QTimer tick;
    tick.start(tickMs);
    const Stopwatch since;
    // With spare 2 and a byteTime of 1 ms, rest is 3 × 1 ms + 20 ms = 23 ms after the first n
    // bytes were seen.
    const double rest = (spare + 1) * port.byteTime() + deliverySeconds;
    while (alive && alive->PortOpen()) {
        // True either way: the reply is too long, or the time for spare bytes is over. The caller
        // judges the count.
        if (alive->InBufferCount() > n + spare || since.passed(rest, Limit::AtLeast))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return false;
}

bool staysQuiet(SerialPort& port) {
    QPointer<SerialPort> alive(&port);
    QTimer tick;
    tick.start(tickMs);
    const Stopwatch since;
    const double gap = replyGap(port);
    // A byte already waiting gives false at once. With a byteTime of 1 ms the gap is max(0.1,
    // 0.004) = 0.1 s.
    while (alive && alive->PortOpen() && alive->InBufferCount() == 0) {
        if (since.passed(gap, Limit::AtLeast))
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return false;
}

// Sleeps on the wait clock, so a scaled clock shortens it too.
void pause(double seconds) {
    waitClock().sleep(std::chrono::nanoseconds(qint64(seconds * 1e9)));
}

}  // namespace serial
