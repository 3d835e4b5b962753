// The record reader against streams of stored records some of which a
// controller kept a byte too long or too short: nothing it gives is a row
// the controller never held.
#include "recordreader.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using swipes::OutOfRange;

int bcd(int v) { return (v / 10) * 16 + v % 10; }

struct Stamp {
    int year, month, day, hour, minute;  // year two digits; any value 0..99 is sent packed
};

QByteArray recordBytes(int address, int card, const Stamp& s, int flag) {
    QByteArray b(1, char(address));
    b += char(bcd(card / 10000));
    b += char(bcd(card / 100 % 100));
    b += char(bcd(card % 100));
    for (int v : {s.year, s.month, s.day, s.hour, s.minute})
        b += char(bcd(v));
    b += char(flag);
    b += char(0);
    return b;
}

// A stream as a controller sends it, and what it holds.
struct Stream {
    int address = 0;
    QByteArray bytes;
    std::vector<swipes::SwipeRow> held;  // each record as a collector reads it in step
    int faults = 0;                      // records kept longer or shorter
};

// How each reading of a stream went.
struct Reading {
    std::vector<swipes::SwipeRow> rows;
    int unreadable = 0, untrusted = 0, unsure = 0;
};

// Reads as the unattended collector does (eleven bytes at a time, as many
// as the count says) or as the manual one does (stopping at a read that
// doesn't start with the address; now and then a record whose data is late,
// so the next read starts a byte after the last).
Reading read(const Stream& s, int count, OutOfRange rule, bool manual, std::mt19937* late = nullptr) {
    swipes::RecordReader reader(s.address, rule);
    qsizetype at = 0;
    bool clean = false;
    for (int i = 0; i < count; ++i) {
        if (at + 11 > s.bytes.size())
            break;
        if (manual && std::uint8_t(s.bytes[at]) != s.address)
            break;
        if (late && (*late)() % 40 == 0) {
            reader.skip();
            at += 1;
            continue;
        }
        reader.take(s.bytes.mid(at, 11));
        at += 11;
        clean = i + 1 == count && at == s.bytes.size();
    }
    reader.finish(clean);
    return {reader.rows(), reader.unreadable(), reader.untrusted(), reader.unsure()};
}

QString text(const swipes::SwipeRow& r) {
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(r.card, r.date.toString(Qt::ISODate), r.time.toString(QStringLiteral("HH:mm")))
        .arg(r.address)
        .arg(r.flag);
}

// Every row the reader gave is one of the records held, in their order.
bool onlyHeldRows(const Reading& r, const Stream& s, QString* invented) {
    std::size_t next = 0;
    for (const auto& row : r.rows) {
        while (next < s.held.size() && text(s.held[next]) != text(row))
            ++next;
        if (next == s.held.size()) {
            *invented = text(row);
            return false;
        }
        ++next;
    }
    return true;
}

class Streams {
public:
    explicit Streams(unsigned seed) : random(seed) {}

    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // Realistic stamps and cards, any year of the hundred now and then; at
    // addresses 0 to 4 the shifted reads most often look like records. A
    // record whose own clock went wrong, beside two faults that cancel out,
    // can make the read over it look right (the reader's one blind spot),
    // so clocks gone wrong come only where a case asks for them:
    // `wrongClockBetween`: one record, not the first nor the last, has a
    // clock gone wrong, the one before it is kept a byte long and the one
    // after it a byte short.
    Stream make(OutOfRange rule, int faultPercent, bool wrongClockBetween = false) {
        Stream s;
        s.address = chance(60) ? pick(0, 4) : pick(0, 99);
        const int count = pick(wrongClockBetween ? 3 : 1, 40);
        const int wrong = wrongClockBetween ? pick(1, count - 2) : -1;
        for (int i = 0; i < count; ++i) {
            const int card = chance(70) ? pick(1, 300) : pick(0, 999999);
            Stamp stamp{chance(80) ? pick(24, 26) : pick(0, 99), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59)};
            if (i == wrong) {
                switch (pick(0, 3)) {
                case 0: stamp.month = chance(20) ? 0 : pick(13, 99); break;
                case 1: stamp.day = chance(20) ? 0 : pick(32, 99); break;
                case 2: stamp.hour = pick(24, 99); break;
                default: stamp.minute = pick(60, 99); break;
                }
            }
            const int flag = pick(1, 4);
            QByteArray bytes = recordBytes(s.address, card, stamp, flag);
            if (wrongClockBetween && (i == wrong - 1 || i == wrong + 1)) {
                ++s.faults;
                if (i < wrong)
                    bytes += '\0';
                else
                    bytes.chop(1);
            } else if (chance(faultPercent)) {
                ++s.faults;
                if (chance(50))
                    bytes += QByteArray(pick(1, 2), '\0');
                else
                    bytes.chop(1);
            }
            s.bytes += bytes;
            s.held.push_back(*swipes::decodeRecord(recordBytes(s.address, card, stamp, flag), s.address, rule));
        }
        return s;
    }

    std::mt19937 random;
};

TEST(RecordReaderFuzz, NoRowIsOneTheControllerNeverHeld) {
    Streams streams(20261211);
    int faulty = 0, rowsFromFaulty = 0;
    for (int n = 0; n < 20000; ++n) {
        const OutOfRange rule = n % 2 ? OutOfRange::Whole : OutOfRange::EachField;
        const Stream s = streams.make(rule, streams.pick(0, 30));
        const int count = int(s.held.size());
        for (bool manual : {false, true}) {
            std::mt19937 late{unsigned(n)};
            const Reading r = read(s, count, rule, manual, manual ? &late : nullptr);
            QString invented;
            ASSERT_TRUE(onlyHeldRows(r, s, &invented))
                << "stream " << n << " at address " << s.address << (manual ? " read by hand" : " unattended")
                << ": " << invented.toStdString() << " from " << s.bytes.toHex(' ').toStdString();
            if (s.faults > 0 && !manual) {
                ++faulty;
                rowsFromFaulty += int(r.rows.size());
            }
        }
    }
    // The loop did meet faults, and still stored the records read in step.
    EXPECT_GT(faulty, 10000);
    EXPECT_GT(rowsFromFaulty, 20 * faulty / 4);
}

// A record whose clock went wrong between one kept a byte long and one kept
// a byte short: the read over it may look like a good record, and no reader
// can tell which. Such a read may be stored, but never where the collector
// would advise the clear (every record read, none unreadable, untrusted or
// unsure).
TEST(RecordReaderFuzz, ARowTheControllerNeverHeldIsNeverStoredWithTheClearAdvised) {
    Streams streams(20261212);
    int inventedKeptBack = 0;
    for (int n = 0; n < 20000; ++n) {
        const OutOfRange rule = n % 2 ? OutOfRange::Whole : OutOfRange::EachField;
        const Stream s = streams.make(rule, streams.pick(0, 10), true);
        const int count = int(s.held.size());
        for (bool manual : {false, true}) {
            std::mt19937 late{unsigned(n)};
            const Reading r = read(s, count, rule, manual, manual ? &late : nullptr);
            const bool clearAdvised =
                int(r.rows.size()) == count && r.unreadable == 0 && r.untrusted == 0 && r.unsure == 0;
            QString invented;
            if (!onlyHeldRows(r, s, &invented))
                ++inventedKeptBack;
            if (clearAdvised) {
                ASSERT_TRUE(onlyHeldRows(r, s, &invented))
                    << "stream " << n << " at address " << s.address << (manual ? " read by hand" : " unattended")
                    << ": " << invented.toStdString() << " from " << s.bytes.toHex(' ').toStdString();
            }
        }
    }
    // The loop did meet reads no reader can tell from a record whose clock went wrong.
    EXPECT_GT(inventedKeptBack, 0);
}

// A stream without faults and with every clock right loses nothing, but at
// address 0: there a record's unused last byte reads as the address of one
// that starts a byte early, and a minute 01 to 04 as its flag, so a record
// kept short and the next kept long would have sent the same bytes.
TEST(RecordReaderFuzz, AStreamWithoutFaultsIsStoredWhole) {
    Streams streams(7);
    for (int address : {0, 1, 4, 5, 10, 99}) {
        int lost = 0, records = 0, doubted = 0;
        for (int n = 0; n < 500; ++n) {
            Stream s;
            s.address = address;
            for (int i = 0; i < 40; ++i) {
                const Stamp stamp{streams.pick(24, 26), streams.pick(1, 12), streams.pick(1, 28), streams.pick(0, 23),
                                  address == 0 ? streams.pick(5, 59) : streams.pick(0, 59)};
                s.bytes += recordBytes(s.address, streams.pick(1, 300), stamp, streams.pick(1, 4));
            }
            for (bool manual : {false, true}) {
                const Reading r = read(s, 40, OutOfRange::Whole, manual);
                records += 40;
                lost += 40 - int(r.rows.size());
                doubted += r.untrusted;
            }
        }
        EXPECT_EQ(lost, 0) << "at address " << address << " of " << records;
        EXPECT_EQ(doubted, lost) << "at address " << address;
    }
}

}  // namespace
