#include "sortbeside.h"

#include "keyedsql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace jet {

namespace {

constexpr const char* schema = "kestrom_sorting";

}  // namespace

SortBeside::SortBeside(const OrderedRows& rows) : database(rows.databasePath())
{
    // A temporary folder that isn't there is none: nothing is written
    // elsewhere in its place.
    const QString folder = QDir::tempPath();
    QTemporaryFile made(QDir(folder).filePath(QStringLiteral("kestrom-ids-XXXXXX.db")));
    made.setAutoRemove(false);
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !made.open()) {
        done = true;
        return;
    }
    file = made.fileName();
    made.close();
    statements = rows.sortingStatements(QString::fromLatin1(schema) + QStringLiteral(".kestrom_ids"));
    worker = std::thread([this] { run(); });
}

SortBeside::~SortBeside()
{
    stopping = true;
    {
        const std::lock_guard<std::mutex> held(handleGuard);
        if (handle)
            sqlite3_interrupt(handle);
    }
    if (worker.joinable())
        worker.join();
    if (!handedOver && !file.isEmpty())
        QFile::remove(file);
}

void SortBeside::run()
{
    try {
        Connection own(database);
        // Published while the handle is open, for the destructor to interrupt.
        struct Published {
            SortBeside& by;
            Published(SortBeside& beside, sqlite3* h) : by(beside)
            {
                const std::lock_guard<std::mutex> held(by.handleGuard);
                by.handle = h;
            }
            ~Published()
            {
                const std::lock_guard<std::mutex> held(by.handleGuard);
                by.handle = nullptr;
            }
        } published(*this, own.handle());
        auto exec = [&](const QString& text) {
            if (stopping)
                throw DbError(QStringLiteral("interrupted"));
            Statement(own.handle(), text).step();
        };
        {
            Statement attach(own.handle(), QStringLiteral("attach database ? as ") + QLatin1String(schema));
            bindValue(attach.get(), 1, file, ColumnKind::Text);
            attach.step();
        }
        // The ids are of no use once the program ends: nothing to keep safe.
        exec(QStringLiteral("pragma %1.journal_mode = off").arg(QLatin1String(schema)));
        exec(QStringLiteral("pragma %1.synchronous = off").arg(QLatin1String(schema)));
        // The sort keeps this much of its rows in memory before it writes runs of them out.
        exec(QStringLiteral("pragma cache_size = -32768"));
        exec(statements[0]);
        {
            const keyedsql::SortThreads threads(own.handle());
            // It reads the file under its lock throughout: a handle of this
            // program that waits for the lock (a collection storing its
            // records) stops it, and the rows are counted by key instead.
            quint64 waitsBefore = lockWaitsSoFar();
            sqlite3_progress_handler(
                own.handle(), 10000,
                [](void* before) { return lockWaitsSoFar() != *static_cast<quint64*>(before) ? 1 : 0; }, &waitsBefore);
            try {
                exec(statements[1]);
                placed = sqlite3_changes64(own.handle());
            } catch (...) {
                sqlite3_progress_handler(own.handle(), 0, nullptr, nullptr);
                throw;
            }
            sqlite3_progress_handler(own.handle(), 0, nullptr, nullptr);
        }
        exec(QStringLiteral("detach ") + QLatin1String(schema));
        succeeded = true;
    } catch (...) {
        // Not sorted (stopped, the folder full, memory short): the rows are
        // counted by key.
        succeeded = false;
    }
    done = true;
}

std::unique_ptr<OrderedRows> SortBeside::sorted(const OrderedRows& rows)
{
    if (!done || !succeeded)
        return nullptr;
    if (worker.joinable())
        worker.join();
    auto taken = rows.sortedIn(file, placed);
    handedOver = true;
    return taken;
}

}  // namespace jet
