#pragma once
#include <QString>
#include <functional>

namespace dbfile {

// Whether a file is a database holding every table, view and column of the
// installed schema (more is allowed), each of the kind the schema makes (a
// table no view, an index on its own table). Empty text when it does;
// otherwise what is wrong with it, for the operator. The file is only read
// (a write of it that was stopped half-way is taken back first, where it may
// be written).
QString schemaMismatch(const QString& path);

// Makes the indexes of the installed schema that are gone from a database
// file, as the schema defines them: the windows seek on them. Empty text
// when every one is there; otherwise which could not be made, and why.
// `starting` is called once, before the first is made: on a grown table that
// takes a while.
QString makeMissingIndexes(const QString& path, const std::function<void()>& starting = {});

// What a check of a database file came to, in the operator's words: why a
// start of this system would refuse it or why this system would not have
// made it, or else why it could not be checked at all (no fault of the
// file's: the temporary folder full, for one). Both empty when it is fit.
struct Verdict {
    QString refused;
    QString notChecked;
    bool fit() const { return refused.isEmpty() && notChecked.isEmpty(); }
};

// Checks a file for a restore: besides the tables and columns, no damaged
// page, nothing this system never makes that would run by itself (a
// trigger), at least one operator who can log in, and rows that allow every
// unique index of the schema (a missing one the log-in would make again).
// `shownAs` names the file in the reasons. The file is only read, as it
// lies on the disk: a write of it stopped half-way must have been taken back
// first (a TakenBackup is). Runs on any thread. Once `goOn` says false the
// check ends soon, with a verdict of no meaning.
Verdict unfitForStart(const QString& path, const QString& shownAs, const std::function<bool()>& goOn = {});

}  // namespace dbfile
