#include "collectionminute.h"

std::optional<CollectionMinute::Due> CollectionMinute::look(const QString& time, const QDateTime& now) {
    const QDateTime before = lastLook;
    lastLook = now;
    const QTime at = QTime::fromString(time, QStringLiteral("HH:mm"));
    if (!at.isValid())
        return std::nullopt;
    QDateTime minute(now.date(), at);  // the latest that has begun
    if (minute > now)
        minute = minute.addDays(-1);
    if (minute == lastDue)
        return std::nullopt;
    const QDateTime end = minute.addSecs(60);
    const bool inside = now < end;
    // A clock set back puts the last look after now: only the minute the
    // clock is in counts then.
    const bool passedUnseen = !inside && before.isValid() && before < end && before <= now;
    if (!inside && !passedUnseen)
        return std::nullopt;
    lastDue = minute;
    return Due{minute, !inside};
}

void CollectionMinute::restart(const QDateTime& now) { lastLook = now; }
