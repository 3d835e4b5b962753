#pragma once
#include <QString>
#include <functional>

namespace dbfile {

// Compacts a database file into `target` so that target is only ever as it
// was or the complete new copy, whenever the program stops: the copy is
// written beside target, flushed to disk, given target's mode and group and
// renamed over it in one step. No side file of the old target (-journal,
// -wal, -shm) is left to be taken for the new file's. Every handle on
// `source` and `target` must be closed. Empty text when done; otherwise why
// not, and target is as it was. Once `goOn` says false the compaction ends
// soon, target as it was.
QString compactOver(const QString& source, const QString& target, const std::function<bool()>& goOn = {});

// Writes the whole of a database file into `target` where it lies (through
// a link, into the file it names), keeping its links, mode and group, and
// another program that only has it open goes on with the new content.
// Refused while another copy of this program has target open or another
// program is in the middle of a transaction on it. Stopped at any moment,
// target is as it was or the complete copy (the engine's journal beside it
// takes back a half-done write at the next open). Empty text when done;
// otherwise why not, and target is as it was. `pages` is told how far the
// write is, in pages of all.
QString writeInto(const QString& source, const QString& target,
                  const std::function<void(long long done, long long total)>& pages = {});

// Whether two paths lead to one file, through links or another spelling.
bool sameFile(const QString& a, const QString& b);

// A backup chosen for a restore, taken in: a private copy of the file and
// of its side files (-journal, -wal), made beside the file the restore
// writes (the disk that needs the room anyway, not the temporary folder),
// then settled as a start settles a file (a write stopped half-way taken
// back, a write-ahead log folded in) and given the rollback journal this
// system keeps. The chosen file and its side files are only read. Checked
// and restored from the copy, the file is the same at both steps. The copy
// goes with this; one left by a program stopped half-way goes with the next.
// Once `goOn` says false the copy ends soon, not taken.
class TakenBackup {
public:
    TakenBackup(const QString& chosen, const QString& restoredFile, const std::function<bool()>& goOn = {});
    ~TakenBackup();
    TakenBackup(const TakenBackup&) = delete;
    TakenBackup& operator=(const TakenBackup&) = delete;

    QString path() const { return copy; }
    // Why it could not be taken, in the operator's words: no fault of the
    // chosen file's (a full disk); empty when taken.
    QString failure() const { return why; }

private:
    QString copy;
    QString why;
};

}  // namespace dbfile
