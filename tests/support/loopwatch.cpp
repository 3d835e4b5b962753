/*
 * Watches the event loop from a timer that fires every tickMs while long work runs. Each tick
 * records the largest gap since the previous one. It also grabs every visible top-level widget
 * named "Working", and records its first label's text along with whether text was actually drawn
 * there. Ticks happen only while the loop runs, so a loop held up by work shows as a long gap.
 * growForLongWork fills a database file in one transaction, so that such work takes seconds.
 */
#include "loopwatch.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <sqlite3.h>

namespace testsupport {

namespace {

constexpr int tickMs = 100;

// Whether the label's part of an image of its window holds drawn text: the
// strokes are far darker than the window's face.
bool textDrawn(const QImage& window, const QLabel& line)
{
    // The label's rectangle is mapped into its window's coordinates and clipped to the image, so
    // every pixel read stays inside it.
    const QRect area = QRect(line.mapTo(line.window(), QPoint(0, 0)), line.size()).intersected(window.rect());
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(window.pixel(x, y)) < 110)
                ++dark;
    // At least 20 pixels with a gray level below 110 count as drawn text.
    return dark >= 20;
}

}  // namespace

LoopWatch::LoopWatch()
{
    // lastTick starts at 0, so the first gap is measured from construction.
    clock.start();
    QObject::connect(&ticks, &QTimer::timeout, [this] { tick(); });
    ticks.start(tickMs);
}

// The gap still running counts too: if the last tick was at 300 ms and it is now 2300 ms, the
// answer is at least 2000.
qint64 LoopWatch::longestGapMs() const { return std::max(longest, clock.elapsed() - lastTick); }

void LoopWatch::tick()
{
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - lastTick);
    lastTick = now;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() != QLatin1String("Working") || !w->isVisible())
            continue;
        const auto* line = w->findChild<QLabel*>();
        if (!line)
            continue;
        const QImage image = w->grab().toImage();
        // A notice whose label area holds no dark strokes is recorded with " (blank)" after its
        // text, which keeps it apart from the same line drawn.
        const QString sight = textDrawn(image, *line) ? line->text() : line->text() + QStringLiteral(" (blank)");
        if (!seen.contains(sight))
            seen << sight;
    }
}

void growForLongWork(const QString& path, int swipes, int megabytes)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const QByteArray grow = QStringLiteral(
        "begin;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "insert into data (卡號, 日期, 時間, 地址, flagIO, flag) "
        "select substr('00000' || ((i * 7919) % 1000000), -6), date('2026-01-01', '+' || (i % 300) || ' days'), "
        "time(i % 86400, 'unixepoch'), 1 + i % 32, '鎖一進', 1 from n;"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %2) "
        "insert into \"key\" select 1000 + i, zeroblob(1048576) from n;"
        "delete from \"key\" where id % 10 = 0;"
        "commit;")
                                 .arg(swipes)
                                 .arg(megabytes)
                                 .toUtf8();
    char* error = nullptr;
    // Any failure stops the whole test program and prints the engine's message.
    if (sqlite3_exec(db, grow.constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("growing %s: %s", qPrintable(path), error);
    sqlite3_close(db);
}

}  // namespace testsupport
