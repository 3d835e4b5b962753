#pragma once
#include "collectionhold.h"
#include "frames.h"
#include "issuedcards.h"
#include "serialport.h"
#include "wait.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// What the two live monitors share.

// A monitor's busy flag for the run of one of its handlers: 1 from here,
// back to 0 on every way out, unless the window went meanwhile. Its poll
// skips while the flag is set, so one exchange at most is under way.
class BusyRun {
public:
    BusyRun(QObject* window, short& flag) : window(window), flag(flag) { flag = 1; }
    ~BusyRun() {
        if (window)
            flag = 0;
    }
    BusyRun(const BusyRun&) = delete;
    BusyRun& operator=(const BusyRun&) = delete;
    bool windowGone() const { return !window; }

private:
    QPointer<QObject> window;
    short& flag;
    // The unattended collection borrows the line between exchanges, not in one.
    app::CollectionHold line{app::CollectionHold::controllerExchange()};
};

// The holder of a live swipe, found by its physical number in the shared
// database. A statement the database refuses is shown to the operator and
// finds nobody, so no earlier holder stays shown beside this swipe.
std::optional<cardstore::SwipeHolder> swipeHolder(const QString& physical);

// What a swipe read brought, by the one rule both monitors read it by.
struct SwipeReply {
    enum Outcome {
        unanswered,  // not the nine bytes of a record within the wait, or the port closed meanwhile
        rejected,    // another address, another record type, or longer than a reply can be
        swipe,
    } outcome = unanswered;
    frames::SwipeRecord record;
};
// Takes the reply to a swipe read sent to `address`, of which `head` has
// been read already: its nine-byte record within `limit` seconds of
// `since`, and the four spare bytes a reply may carry after it. The reply
// is judged by that length, not by the line falling quiet, so a monitor
// reads a swipe within its poll slot.
SwipeReply takeSwipeReply(serial::SerialPort& port, int address, const QByteArray& head, double limit,
                          const serial::Stopwatch& since);

// Discards what waits in both directions.
void emptyBuffers(serial::SerialPort& port);
