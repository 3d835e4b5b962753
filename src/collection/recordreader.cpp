#include "recordreader.h"

#include "frames.h"

namespace swipes {

namespace {

constexpr qsizetype recordSize = 11;

bool packed(std::uint8_t byte) { return (byte >> 4) <= 9 && (byte & 0x0F) <= 9; }
int fromBcd(std::uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Every value one a controller's clock can give: a day of the calendar, a
// time of day. `p` points at a record's address byte.
bool stampInRange(const char* p) {
    const auto at = [p](int i) { return fromBcd(std::uint8_t(p[i])); };
    return QDate::isValid(fullYear(at(4)), at(5), at(6)) && at(7) <= 23 && at(8) <= 59;
}

}  // namespace

RecordReader::RecordReader(int address, OutOfRange rule) : address(address), rule(rule) {}

void RecordReader::take(const QByteArray& bytes) { segments.back().bytes += bytes.left(recordSize); }

void RecordReader::skip() {
    if (!segments.back().bytes.isEmpty() || segments.size() == 1)
        segments.push_back({QByteArray(), false});
}

// Whether a record could begin at `at` of the segment: its address, packed
// decimal card, date and time and a flag 1..4 (the unused last byte may be
// missing, as in a record kept short). Bytes the reading never got (before
// a segment that follows a skip, past an end that was not clean) fit.
bool RecordReader::couldStartRecord(const Segment& s, qsizetype at, bool lastSegment, bool endsClean) const {
    if (at < 0 && s.atStart)
        return false;
    if (at + 10 > s.bytes.size() && lastSegment && endsClean)
        return false;
    for (qsizetype i = std::max<qsizetype>(0, -at); i < 10 && at + i < s.bytes.size(); ++i) {
        const auto byte = std::uint8_t(s.bytes[at + i]);
        const bool fits = i == 0 ? byte == address : i == 9 ? byte >= 1 && byte <= 4 : packed(byte);
        if (!fits)
            return false;
    }
    return true;
}

// Reads the stream may have shifted: those a chain of other record starts
// passes by. Such a chain leaves the reads' grid at a record that could
// start there, goes on from record to record, each kept up to a byte short
// or two bytes long, and comes back to the grid (or runs past what was
// read) with as many records as the reads it passed: the controller's
// memory could as well have held those records.
std::vector<RecordReader::Place> RecordReader::placesOf(const Segment& s, bool lastSegment, bool endsClean) const {
    const qsizetype reads = s.bytes.size() / recordSize;
    constexpr int width = 2 * shiftReach + 1;
    const auto slot = [](qsizetype read, int shift) { return std::size_t(read * width + shift + shiftReach); };
    const auto starts = [&](qsizetype read, int shift) {
        return couldStartRecord(s, read * recordSize + shift, lastSegment, endsClean);
    };
    const bool endKnown = lastSegment && endsClean;
    const bool cut = !endKnown;  // bytes may follow what was read
    std::vector<bool> from(std::size_t((reads + 1) * width)), to(std::size_t((reads + 1) * width));
    for (qsizetype r = 0; r < reads; ++r)
        for (int d = -shiftReach; d <= shiftReach; ++d) {
            bool reached = d == 0 || (r == 0 && !s.atStart);
            for (int step = -1; step <= 2 && !reached && r > 0; ++step)
                reached = std::abs(d - step) <= shiftReach && from[slot(r - 1, d - step)];
            from[slot(r, d)] = reached && starts(r, d);
        }
    for (int d = -shiftReach; d <= shiftReach; ++d)
        to[slot(reads, d)] = d == 0 || cut;
    for (qsizetype r = reads - 1; r >= 0; --r)
        for (int d = -shiftReach; d <= shiftReach; ++d) {
            const bool runsOut = cut && r * recordSize + d + 10 > s.bytes.size();
            bool ends = d == 0 || runsOut;
            for (int step = -1; step <= 2 && !ends; ++step)
                ends = std::abs(d + step) <= shiftReach && to[slot(r + 1, d + step)];
            to[slot(r, d)] = ends && starts(r, d);
        }
    // A read whose stamp is in range is put in doubt only by another record
    // there whose stamp is in range as well: one with a clock gone wrong
    // beside two faults that cancel out is rarer than a clock gone wrong
    // alone. Rarer, not impossible: such a read is stored but not vouched for.
    std::vector<Place> places(static_cast<std::size_t>(reads), Place::InStep);
    for (qsizetype r = 0; r < reads; ++r) {
        const bool inRange = stampInRange(s.bytes.constData() + r * recordSize);
        Place& place = places[std::size_t(r)];
        for (int d = -shiftReach; d <= shiftReach && place != Place::Shifted; ++d) {
            if (d == 0 || !from[slot(r, d)] || !to[slot(r, d)])
                continue;
            const qsizetype other = r * recordSize + d;
            const bool alike = !inRange || other < 0 || other + 9 > s.bytes.size() ||
                               stampInRange(s.bytes.constData() + other);
            place = alike ? Place::Shifted : Place::Unsure;
        }
    }
    return places;
}

RecordReader::Read RecordReader::judge(const Segment& s, qsizetype at, bool shifted) const {
    const QByteArray bytes = s.bytes.mid(at, recordSize);
    const auto record = frames::decodeStoredRecord(bytes);
    if (!record || !toRow(*record, bytes, address, rule))
        return Read::Unreadable;
    if (shifted)
        return Read::InDoubt;
    return stampInRange(bytes.constData()) ? Read::Good : Read::OutOfRange;
}

void RecordReader::settle(const Segment& s, bool lastSegment, bool endsClean) {
    const qsizetype reads = s.bytes.size() / recordSize;
    const std::vector<Place> places = placesOf(s, lastSegment, endsClean);
    std::vector<Read> judged;
    judged.reserve(std::size_t(reads));
    for (qsizetype i = 0; i < reads; ++i)
        judged.push_back(judge(s, i * recordSize, places[std::size_t(i)] == Place::Shifted));
    qsizetype from = 0;
    while (from < reads) {
        if (judged[std::size_t(from)] == Read::Unreadable || judged[std::size_t(from)] == Read::InDoubt) {
            (judged[std::size_t(from)] == Read::Unreadable ? unreadableCount : untrustedCount) += 1;
            ++from;
            continue;
        }
        // A block: reads between two the stream can't place.
        qsizetype to = from;
        int run = 0, longestRun = 0;
        while (to < reads && (judged[std::size_t(to)] == Read::Good || judged[std::size_t(to)] == Read::OutOfRange)) {
            run = judged[std::size_t(to)] == Read::Good ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
            ++to;
        }
        const bool endsStream = to == reads && lastSegment && endsClean;
        const bool inStep = (from == 0 && s.atStart) || longestRun >= inStepRun || endsStream;
        for (qsizetype i = from; i < to; ++i) {
            const bool mended = judged[std::size_t(i)] == Read::OutOfRange;
            const bool vouched = !mended || i + 1 < to || endsStream;
            if (!inStep || !vouched) {
                ++untrustedCount;
                continue;
            }
            if (places[std::size_t(i)] == Place::Unsure)
                ++unsureCount;
            const QByteArray bytes = s.bytes.mid(i * recordSize, recordSize);
            accepted.push_back(*decodeRecord(bytes, address, rule));
        }
        from = to;
    }
}

void RecordReader::finish(bool endsClean) {
    for (std::size_t i = 0; i < segments.size(); ++i)
        settle(segments[i], i + 1 == segments.size(), endsClean);
    segments.clear();
}

}  // namespace swipes
