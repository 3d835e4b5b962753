#pragma once
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

namespace testsupport {

// Looks at the window from its own event loop while long work runs, as an
// operator's screen would show it: a tick every 100 ms, and at each tick
// the work notice on the screen grabbed into an image.
class LoopWatch {
public:
    LoopWatch();
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // The longest time the loop went without a tick, up to now.
    qint64 longestGapMs() const;
    qint64 elapsedMs() const { return clock.elapsed(); }
    // The lines of the notices grabbed with their text drawn, once each in
    // the order first seen; "(blank)" after a line grabbed without it.
    QStringList seen;

private:
    void tick();
    QTimer ticks;
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longest = 0;
};

// Grows a database file of this system until long work on it (a check, a
// copy, a compaction) lasts seconds: `swipes` swipe records on their
// indexes (what a check reads longest) and about `megabytes` of card data
// (what a copy writes longest), a tenth of it deleted again.
void growForLongWork(const QString& path, int swipes, int megabytes);

}  // namespace testsupport
