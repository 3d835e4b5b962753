#pragma once
#include "orderedrows.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace jet {

// Sorts the ids of rows read by key a group at a time on a thread and a
// handle of its own, into a file of its own, while their handle reads
// them by key meanwhile: a first page shows at once and the window goes
// on answering, and once sorted, the rows are reached by their places.
class SortBeside {
public:
    explicit SortBeside(const OrderedRows& rows);
    // Stops a sort still under way; removes the file unless sorted() took it.
    ~SortBeside();
    SortBeside(const SortBeside&) = delete;
    SortBeside& operator=(const SortBeside&) = delete;

    bool finished() const { return done.load(); }
    // Once finished: the same rows in the same order, their ids sorted,
    // read through the handle of 'rows'; null when the sort failed.
    std::unique_ptr<OrderedRows> sorted(const OrderedRows& rows);

private:
    void run();

    QString database;
    QString file;
    QStringList statements;
    qint64 placed = 0;
    bool succeeded = false;
    bool handedOver = false;
    std::atomic<bool> done{false};
    std::atomic<bool> stopping{false};
    std::mutex handleGuard;      // the worker's handle, while it may be interrupted
    sqlite3* handle = nullptr;
    std::thread worker;
};

}  // namespace jet
