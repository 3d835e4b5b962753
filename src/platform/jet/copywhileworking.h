#pragma once
#include <QString>
#include <functional>

struct sqlite3;

// The long copies of database.h for work running beside the windows: one
// that tells how far it is, one that can be stopped.
namespace jet {

// Statements on `db` end soon (SQLITE_INTERRUPT) once `goOn` says false,
// asked every `steps` steps of the engine. `goOn` must outlive their use.
void stopWhenAsked(sqlite3* db, const std::function<bool()>& goOn, int steps);

// CopyInto, telling `pages` the pages written so far of all as the copy
// goes on, from the thread it runs on.
void CopyInto(const QString& source, const QString& destination,
              const std::function<void(long long done, long long total)>& pages);

// CompactDatabase, ended soon (DbError, the destination left half-made)
// once `goOn` says false.
void CompactDatabase(const QString& source, const QString& destination, const std::function<bool()>& goOn);

}  // namespace jet
