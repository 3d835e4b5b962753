/*
 * Stores row keys back to back in one buffer written by QDataStream, keeping the offset where each
 * one starts, and reads a key back by reading only its own slice of the buffer.
 */
#include "pagekeys.h"

#include <QDataStream>
#include <QIODevice>

namespace grid {

namespace {

constexpr QDataStream::Version format = QDataStream::Qt_6_0;

}  // namespace

void PageKeys::append(const jet::RowKey& key)
{
    starts.push_back(bytes.size());
    QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(format);
    out << key;
}

jet::RowKey PageKeys::at(int index) const
{
    const qsizetype start = starts.at(static_cast<size_t>(index));
    // A key ends where the next one begins; the last key ends at the end of the buffer.
    const qsizetype end = index + 1 < size() ? starts[static_cast<size_t>(index) + 1] : bytes.size();
    QDataStream in(QByteArray::fromRawData(bytes.constData() + start, end - start));
    in.setVersion(format);
    jet::RowKey key;
    in >> key;
    return key;
}

void PageKeys::clear()
{
    bytes.clear();
    starts.clear();
}

void PageKeys::squeeze()
{
    bytes.squeeze();
    starts.shrink_to_fit();
}

}  // namespace grid
