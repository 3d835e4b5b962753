/*
 * Lets a test look at the screen while SQLite runs a statement. The constructor registers onOpen
 * as an auto-extension, so each connection opened afterwards gets a progress handler. Every
 * stepsBetweenLooks steps the handler calls lookNow, which runs look straight away on the window's
 * thread. From any other thread it hands look to the window's thread and waits for it. look counts
 * itself and records the visible work notice, with or without the wait cursor.
 */
#include "workwatch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <sqlite3.h>

namespace testsupport {

namespace {

constexpr int stepsBetweenLooks = 20;

WorkWatch*& current()
{
    // One watch at a time: a second WorkWatch replaces the first here, and destroying either
    // clears it.
    static WorkWatch* watch = nullptr;
    return watch;
}

bool onWindowThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// Work on a thread of its own looks through the window's thread, which
// keeps its event loop meanwhile; a few times a second is enough there.
void lookFromWorker()
{
    thread_local QElapsedTimer since;
    // Each worker thread keeps its own timer, so it blocks for a look at most once every 20 ms.
    if (since.isValid() && since.elapsed() < 20)
        return;
    since.start();
    // The worker waits until look has finished on the window's thread. current is tested again
    // there, because the watch may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (current())
                current()->look();
        },
        Qt::BlockingQueuedConnection);
}

int lookNow(void*)
{
    // Connections opened while a watch lasted keep their handler after it ends; with no watch they
    // just carry on.
    if (!current())
        return 0;
    if (onWindowThread())
        current()->look();
    else
        lookFromWorker();
    // A nonzero return would interrupt the statement.
    return 0;  // the work goes on
}

int onOpen(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_progress_handler(db, stepsBetweenLooks, lookNow, nullptr);
    return SQLITE_OK;
}

using Entry = void (*)();

}  // namespace

WorkWatch::WorkWatch()
{
    current() = this;
    // sqlite3_auto_extension takes a plain function pointer type, so onOpen is cast to Entry; the
    // same cast is used to cancel it.
    sqlite3_auto_extension(reinterpret_cast<Entry>(onOpen));
}

WorkWatch::~WorkWatch()
{
    sqlite3_cancel_auto_extension(reinterpret_cast<Entry>(onOpen));
    current() = nullptr;
}

void WorkWatch::look()
{
    ++looks;
    const QString line = workNoticeShown();
    if (line.isEmpty())
        return;
    const QCursor* pointer = QApplication::overrideCursor();
    // Only an application-wide override cursor in the wait shape counts as the hourglass.
    const bool hourglass = pointer && pointer->shape() == Qt::WaitCursor;
    const QString sight = hourglass ? line : line + QStringLiteral(" (no hourglass)");
    if (!seen.contains(sight))
        seen << sight;
}

QString workNoticeShown()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only a visible notice whose native window is exposed counts.
        if (w->objectName() != QLatin1String("Working") || !w->isVisible() || !w->windowHandle()
            || !w->windowHandle()->isExposed())
            continue;
        if (const auto* line = w->findChild<QLabel*>(); line && line->isVisible())
            return line->text();
    }
    return QString();
}

}  // namespace testsupport
