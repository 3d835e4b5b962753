#pragma once
#include "orderedrows.h"

#include <QByteArray>
#include <vector>

namespace grid {

// Keys of rows, in the order added, kept as one buffer of their values
// written out: a key held as a vector of variants costs some hundreds of
// bytes, and a grid over ten million rows keeps fifty thousand of them.
// A key read back holds the same values, of the same types, Null and
// empty text told apart.
class PageKeys {
public:
    void append(const jet::RowKey& key);
    jet::RowKey at(int index) const;
    int size() const { return static_cast<int>(starts.size()); }
    void clear();
    // Gives back the room kept for keys to come.
    void squeeze();

private:
    QByteArray bytes;
    std::vector<qsizetype> starts;  // where each key begins in 'bytes'
};

}  // namespace grid
