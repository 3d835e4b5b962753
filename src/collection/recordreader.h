#pragma once
#include "swipestore.h"

#include <QByteArray>
#include <vector>

namespace swipes {

// A controller's stored records as they come off the line, one read of
// eleven bytes after another, for both collectors. A record kept a byte
// too long or too short puts the reads after it out of step, and such
// reads can look like records: the right address byte (the record before's
// unused 0x00 at address 0), packed decimal throughout, a minute landing
// on the flag. A second fault can put the stream back in step, so good
// reads on both sides of a read prove nothing about it.
//
// Rows are given only for reads the stream vouches for. A read is in
// doubt when the bytes around it could as well be other records: a chain
// of record starts leaves the reads' grid, each record kept up to a byte
// short or two long, passes by the read and comes back to the grid (or
// runs past what was read) with as many records as reads. Where the only
// such chains hold, in the read's place, a record whose clock went wrong,
// the read is kept, as the likelier, but counted as unsure. Reads between
// two that are unreadable or in doubt are one block, shifted alike; a block
// is in step when it starts the stream, holds several good reads in a row,
// or ends the stream exactly where its count said. A read with a value out
// of range (month 13) is mended by the collector's rule only inside a block
// in step and with another read of the block or the clean end after it,
// since a shifted read is most often one that needs mending.
//
// Everything is decided once reading has ended; each read the stream does
// not vouch for is counted, as unreadable or as not trusted.
class RecordReader {
public:
    RecordReader(int address, OutOfRange rule);

    // The next record's eleven bytes, its address byte first.
    void take(const QByteArray& bytes);
    // A record whose bytes did not all come: whatever came of it may still
    // arrive, so the reads after it are not in step with those before.
    void skip();
    // Reading has ended. `endsClean`: the last read took the stream's last
    // bytes and nothing came after them.
    void finish(bool endsClean);

    const std::vector<SwipeRow>& rows() const { return accepted; }
    // Reads that are no record at all.
    int unreadable() const { return unreadableCount; }
    // Reads that look like records but that the stream can't show in step.
    int untrusted() const { return untrustedCount; }
    // Rows among rows() that could as well be the bytes of a record with a
    // clock gone wrong beside two faults that cancel out; no reader can
    // tell which, so the clear is not advised after one.
    int unsure() const { return unsureCount; }

    // Good reads in a row that show a block in step.
    static constexpr int inStepRun = 3;
    // How far either side of a read a record start is looked for.
    static constexpr int shiftReach = 32;

private:
    enum class Read { Unreadable, InDoubt, Good, OutOfRange };
    struct Segment {
        QByteArray bytes;  // the reads of the segment, one after another
        bool atStart;      // begins where the stream does
    };
    bool couldStartRecord(const Segment& s, qsizetype at, bool lastSegment, bool endsClean) const;
    enum class Place {
        InStep,   // no other record start fits around it
        Unsure,   // only one whose clock went wrong does
        Shifted,  // another one as good as it does
    };
    std::vector<Place> placesOf(const Segment& s, bool lastSegment, bool endsClean) const;
    Read judge(const Segment& s, qsizetype at, bool shifted) const;
    void settle(const Segment& s, bool lastSegment, bool endsClean);

    int address;
    OutOfRange rule;
    std::vector<Segment> segments{{QByteArray(), true}};
    std::vector<SwipeRow> accepted;
    int unreadableCount = 0;
    int untrustedCount = 0;
    int unsureCount = 0;
};

}  // namespace swipes
