#pragma once
#include "serialport.h"
#include "swipestore.h"

#include <functional>
#include <vector>

// The record-collection exchange, for both collectors: the frame out, the
// count back, every stored record read and judged by a RecordReader. The
// two collectors wait by their own rules; what the window says of each
// ending is the window's.
namespace swipes {

enum class Collector {
    Manual,      // 數據采集: the address byte of each record checked on its own, a late record skipped
    Unattended,  // the daily run: eleven bytes at a time, a late record ends the controller
};

enum class CollectStop {
    None,          // every announced record was read
    NoReply,       // the frame could not go out, or nothing came back in time
    WrongAddress,  // the count came from another address
    NoCount,       // manual: the count bytes came late
    Empty,         // the controller holds no records
    RecordLate,    // unattended: a record did not come in time; none of this controller's is kept
    AddressLate,   // manual: a record's address byte did not come in time; reading ended
    AddressWrong,  // manual: a record started with another byte; reading ended there
    PortGone,      // the port closed while reading (the window went)
};

struct Collected {
    CollectStop stop = CollectStop::None;
    int announced = 0;  // records the controller said it holds
    int stoppedAt = 0;  // the record at which reading ended, for AddressWrong and RecordLate
    // Unattended: the bytes of the last record that came before the stream
    // stopped, when it stopped short of its count (a record kept short makes
    // every collection end so); 0 otherwise.
    int shortEnd = 0;
    int missed = 0;     // manual: records whose data never came
    int unreadable = 0; // reads that were no record
    int untrusted = 0;  // reads the stream can't show in step: not stored
    int unsure = 0;     // rows that could be shifted reads beside a record with a wrong clock
    std::vector<SwipeRow> rows;  // the records read in step
};

// What the window shows while the records come in.
struct CollectSteps {
    std::function<void(int announced)> counted;
    std::function<void(int record)> reading;  // before record i, from 1
    std::function<void(int record)> read;     // after it
    std::function<void()> missed;             // manual: a record's data never came
};

// Sends CollectRecords to the controller at `address` on the open port and
// reads what it holds. The port is left as it is; the caller closes it.
Collected collectRecords(serial::SerialPort& port, int address, Collector collector, const CollectSteps& steps = {});

}  // namespace swipes
