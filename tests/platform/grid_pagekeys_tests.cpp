// The keys that start the grid's pages, kept written out in one buffer:
// each read back as it was given, whatever was added after it.
#include "pagekeys.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(PageKeys, EachKeyReadsBackWithTheSameValuesOfTheSameTypes)
{
    const QList<jet::RowKey> keys = {
        {QVariant(), QVariant(qint64{7})},  // Null sorts first
        {QVariant(QStringLiteral("")), QVariant(qint64{8})},  // empty text is no Null
        {QVariant(QStringLiteral("2025-03-04")), QVariant(QStringLiteral("08:00:00")), QVariant(qint64{5}),
         QVariant(QStringLiteral("000123")), QVariant(std::numeric_limits<qint64>::max())},
        {QVariant(QStringLiteral("大廈A座")), QVariant(2.5), QVariant(qint64{-1})},
        {QVariant(QByteArray("\x00\x01\xff", 3)), QVariant(std::numeric_limits<qint64>::min())},
    };
    grid::PageKeys stored;
    for (const jet::RowKey& key : keys)
        stored.append(key);
    stored.squeeze();
    ASSERT_EQ(stored.size(), keys.size());
    for (int i = static_cast<int>(keys.size()) - 1; i >= 0; --i) {
        SCOPED_TRACE(i);
        const jet::RowKey back = stored.at(i);
        ASSERT_EQ(back.size(), keys[i].size());
        for (int v = 0; v < back.size(); ++v) {
            EXPECT_EQ(back[v].typeId(), keys[i][v].typeId()) << "value " << v;
            EXPECT_EQ(back[v].isValid(), keys[i][v].isValid()) << "value " << v;
            EXPECT_EQ(back[v], keys[i][v]) << "value " << v;
            EXPECT_EQ(back[v].toString().isNull(), keys[i][v].toString().isNull()) << "value " << v;
        }
    }
    stored.clear();
    EXPECT_EQ(stored.size(), 0);
}

}  // namespace
