/*
 * Helpers shared by the live monitors: `swipeHolder` looks up who holds a swiped card,
 * `takeSwipeReply` finishes reading a swipe reply and judges it, and `emptyBuffers` clears the
 * port.
 */
#include "monitorkit.h"

#include "app.h"
#include "dbfailure.h"
#include "wait.h"

std::optional<cardstore::SwipeHolder> swipeHolder(const QString& physical) {
    try {
        return cardstore::holderByPhysical(app::db, physical);
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
        return std::nullopt;
    }
}

namespace {
constexpr int swipeRecordBytes = 9;
// Room a reply has after its record; a longer one is malformed, whatever
// its first bytes say.
constexpr int spareBytes = 4;
}  // namespace

SwipeReply takeSwipeReply(serial::SerialPort& port, int address, const QByteArray& head, double limit,
                          const serial::Stopwatch& since) {
    // `alive` becomes null if the port object is destroyed during the wait, and that case is
    // treated as unanswered.
    QPointer<serial::SerialPort> alive(&port);
    // With one byte already in `head`, eight more are awaited.
    const int rest = swipeRecordBytes - int(head.size());
    if (!serial::waitForReply(port, rest, spareBytes, limit, serial::Limit::AtLeast, since) || !alive)
        return {};
    port.setInputLen(0);
    const QByteArray reply = head + port.Input();
    // A reply longer than thirteen bytes is rejected without being decoded.
    const auto record = reply.size() <= swipeRecordBytes + spareBytes ? frames::decodeSwipe(reply, address) : std::nullopt;
    if (!record)
        return {SwipeReply::rejected, {}};
    return {SwipeReply::swipe, *record};
}

void emptyBuffers(serial::SerialPort& port) {
    port.setInBufferCount(0);
    port.setOutBufferCount(0);
}
