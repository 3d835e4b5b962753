#include "recordstream.h"

#include "exchanges.h"
#include "frames.h"
#include "recordreader.h"
#include "wait.h"

namespace swipes {

namespace {

using serial::Limit;

template <typename F, typename... Args>
void tell(const F& step, Args... args) {
    if (step)
        step(args...);
}

OutOfRange ruleOf(Collector c) { return c == Collector::Manual ? OutOfRange::EachField : OutOfRange::Whole; }

// The count: one address byte, then two count bytes, each awaited by the
// manual collector's own rule; the whole header at once by the unattended one.
CollectStop readCount(serial::SerialPort& port, int a, Collector collector, int& count) {
    serial::Stopwatch wait;
    if (collector == Collector::Unattended) {
        if (!serial::waitForBytes(port, 3, 3, Limit::AtLeast, wait))
            return CollectStop::NoReply;
        port.setInputLen(3);
        const auto header = frames::decodeCollectHeader(port.Input());
        if (!header || header->address != a)
            return CollectStop::WrongAddress;
        count = header->count;
        return CollectStop::None;
    }
    port.setInputLen(1);
    if (!serial::waitForBytes(port, 1, 1, Limit::MoreThan, wait))
        return CollectStop::NoReply;
    if (!frames::AddressEcho(port.Input(), a))
        return CollectStop::WrongAddress;
    wait.restart();
    if (!serial::waitForBytes(port, 2, 3, Limit::AtLeast, wait))
        return CollectStop::NoCount;
    port.setInputLen(2);
    const auto header = frames::decodeCollectHeader(QByteArray(1, char(a)) + port.Input());
    count = header ? header->count : 0;
    return CollectStop::None;
}

// One record by the manual collector's rule: its address byte within 1 s,
// then its ten data bytes within 3 s. A record whose data is late is
// skipped and reading goes on with the next.
CollectStop readByHand(serial::SerialPort& port, int a, RecordReader& reader, Collected& c, const CollectSteps& steps) {
    serial::Stopwatch wait;
    if (!serial::waitForBytes(port, 1, 1, Limit::MoreThan, wait))
        return CollectStop::AddressLate;
    port.setInputLen(1);
    const QByteArray addressByte = port.Input();
    if (!frames::AddressEcho(addressByte, a))
        return CollectStop::AddressWrong;
    wait.restart();
    if (!serial::waitForBytes(port, 10, 3, Limit::AtLeast, wait)) {
        if (!port.PortOpen())
            return CollectStop::PortGone;
        ++c.missed;
        reader.skip();
        tell(steps.missed);
        return CollectStop::None;
    }
    port.setInputLen(10);
    reader.take(addressByte + port.Input());
    return CollectStop::None;
}

}  // namespace

Collected collectRecords(serial::SerialPort& port, int a, Collector collector, const CollectSteps& steps) {
    Collected c;
    if (!controller::sendFrame(port, frames::CollectRecordsFrame(a))) {
        c.stop = CollectStop::NoReply;
        return c;
    }
    c.stop = readCount(port, a, collector, c.announced);
    if (c.stop == CollectStop::None && c.announced == 0)
        c.stop = CollectStop::Empty;
    if (c.stop != CollectStop::None)
        return c;
    tell(steps.counted, c.announced);
    RecordReader reader(a, ruleOf(collector));
    bool lastTaken = false;
    for (int i = 1; i <= c.announced; ++i) {
        tell(steps.reading, i);
        if (collector == Collector::Manual) {
            const int missedBefore = c.missed;
            c.stop = readByHand(port, a, reader, c, steps);
            lastTaken = i == c.announced && c.missed == missedBefore;
        } else {
            const serial::Stopwatch wait;
            if (!serial::waitForBytes(port, 11, 2, Limit::AtLeast, wait)) {
                // Part of a record and then nothing, at the last one: the
                // stream came shorter than its count, as one kept short makes it.
                c.stop = CollectStop::RecordLate;
                c.shortEnd = i == c.announced && port.PortOpen() ? port.InBufferCount() : 0;
            } else {
                port.setInputLen(11);
                reader.take(port.Input());
                lastTaken = i == c.announced;
            }
        }
        if (c.stop != CollectStop::None) {
            c.stoppedAt = i;
            break;
        }
        tell(steps.read, i);
    }
    // Nothing after the last record: the stream ended where its count said.
    reader.finish(lastTaken && port.PortOpen() && serial::staysQuiet(port));
    c.unreadable = reader.unreadable();
    c.untrusted = reader.untrusted();
    c.unsure = reader.unsure();
    if (c.stop != CollectStop::RecordLate)
        c.rows = reader.rows();
    return c;
}

}  // namespace swipes
