#pragma once
#include <QDateTime>
#include <QString>
#include <optional>

// The daily collection's minute, as the main window's timer finds it. Each
// look at the clock finds the minute due when the clock is in it, or when
// it passed since the last look unseen (the event loop held across it by a
// long operation, so that no tick fell into it). Either way a minute is due
// once: later looks, in it or after it, find nothing more.
class CollectionMinute {
public:
    struct Due {
        QDateTime minute;  // its first second
        bool missed;       // it had passed when found
    };

    // `time` is the collection time "HH:mm"; anything else (manual
    // collection, "0") is never due.
    std::optional<Due> look(const QString& time, const QDateTime& now);
    // The timer starts looking: a minute before now was never its to find.
    void restart(const QDateTime& now);

private:
    QDateTime lastLook;
    QDateTime lastDue;
};
