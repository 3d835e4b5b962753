#include "swipestore.h"

#include "prepared.h"
#include "recordset.h"
#include "sqlvalue.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace swipes {

namespace {

bool packed(std::uint8_t byte) { return (byte >> 4) <= 9 && (byte & 0x0F) <= 9; }

// Every byte as a controller sends it: its address, the card, date and time
// in packed decimal, a flag 1..4; the last byte is not used. A record that
// came short shifts the bytes of those after it, which then fail here.
bool wellFormed(const QByteArray& bytes, int address) {
    if (bytes.size() < 11 || std::uint8_t(bytes[0]) != address)
        return false;
    for (qsizetype i = 1; i <= 8; ++i)
        if (!packed(std::uint8_t(bytes[i])))
            return false;
    const int flag = std::uint8_t(bytes[9]);
    return flag >= 1 && flag <= 4;
}

QDate dateOf(const frames::StoredRecord& r, OutOfRange rule) {
    const int year = fullYear(r.year);
    const bool monthOk = r.month >= 1 && r.month <= 12;
    const bool dayOk = r.day >= 1 && r.day <= 31;
    if (rule == OutOfRange::Whole) {
        const QDate d(year, r.month, r.day);
        return monthOk && dayOk && d.isValid() ? d : QDate(1999, 1, 1);
    }
    const int month = monthOk ? r.month : 1;
    const int day = dayOk ? r.day : 1;
    // A day its month doesn't have (30 February) is out of range as well.
    return QDate::isValid(year, month, day) ? QDate(year, month, day) : QDate(year, month, 1);
}

QTime timeOf(const frames::StoredRecord& r, OutOfRange rule) {
    const bool hourOk = r.hour >= 0 && r.hour <= 23;
    const bool minuteOk = r.minute >= 0 && r.minute <= 59;
    if (rule == OutOfRange::Whole)
        return hourOk && minuteOk ? QTime(r.hour, r.minute) : QTime(0, 0);
    return QTime(hourOk ? r.hour : 0, minuteOk ? r.minute : 0);
}

// The duplicate rule: the same card, day, time, flag and address. The
// first four lead the index on data, so the look-up is a seek.
QString sameRecord(const SwipeRow& row) {
    return QStringLiteral("卡號=%1 and 日期=%2 and 時間=%3 and flag=%4 and 地址=%5")
        .arg(sql::text(row.card), sql::date(row.date), sql::time(row.time), sql::number(qint64(row.flag)),
             sql::number(qint64(row.address)));
}

// A flag outside 1..4 has no lock-and-direction text: the column stays empty.
QString flagIO(int flag) {
    const QString text = frames::flagText(flag);
    return text.isEmpty() ? QStringLiteral("null") : sql::text(text);
}

}  // namespace

int fullYear(int twoDigits) { return twoDigits <= 29 ? 2000 + twoDigits : 1900 + twoDigits; }

std::optional<SwipeRow> toRow(const frames::StoredRecord& record, const QByteArray& bytes, int address,
                              OutOfRange rule) {
    if (!wellFormed(bytes, address))
        return std::nullopt;
    return SwipeRow{record.card, dateOf(record, rule), timeOf(record, rule), address, record.flag};
}

std::optional<SwipeRow> decodeRecord(const QByteArray& bytes, int address, OutOfRange rule) {
    const auto record = frames::decodeStoredRecord(bytes);
    if (!record)
        return std::nullopt;
    return toRow(*record, bytes, address, rule);
}

bool isStored(jet::Database& db, const SwipeRow& row) {
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("select * from data where ") + sameRecord(row), jet::dbOpenSnapshot);
    const bool found = !rs.Eof();
    rs.Close();
    return found;
}

void insertRow(jet::Database& db, const SwipeRow& row) {
    db.Execute(QStringLiteral("insert into data (地址,卡號,日期,時間,flag,flagIO) values (%1,%2,%3,%4,%5,%6)")
                   .arg(sql::number(qint64(row.address)), sql::text(row.card), sql::date(row.date), sql::time(row.time),
                        sql::number(qint64(row.flag)), flagIO(row.flag)));
}

namespace {

// A row in the forms data stores: what the duplicate rule compares, ready
// to bind. Made once a row; each is formatted by hand, as a million of them
// go through here in a busy site's collection.
struct StoredForm {
    QByteArray card;
    std::array<char, 10> date;  // 2026-12-10
    std::array<char, 8> time;   // 09:30:00
    int flag = 0;
    int address = 0;
    std::size_t index = 0;      // the row's place in what was given

    auto key() const { return std::tie(card, date, time, flag, address); }
};

void digits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char('0' + value % 10);
}

StoredForm storedForm(const SwipeRow& row, std::size_t index) {
    StoredForm f;
    f.card = row.card.toLatin1();
    digits(f.date.data(), row.date.year(), 4);
    f.date[4] = f.date[7] = '-';
    digits(f.date.data() + 5, row.date.month(), 2);
    digits(f.date.data() + 8, row.date.day(), 2);
    digits(f.time.data(), row.time.hour(), 2);
    f.time[2] = f.time[5] = ':';
    digits(f.time.data() + 3, row.time.minute(), 2);
    f.time[6] = f.time[7] = '0';
    f.flag = row.flag;
    f.address = row.address;
    f.index = index;
    return f;
}

QByteArray bytesOf(const std::array<char, 10>& a) { return QByteArray(a.data(), qsizetype(a.size())); }
QByteArray bytesOf(const std::array<char, 8>& a) { return QByteArray(a.data(), qsizetype(a.size())); }

}  // namespace

StoreResult storeRows(jet::Database& db, const std::vector<SwipeRow>& rows) {
    StoreResult result;
    if (rows.empty())
        return result;
    std::vector<StoredForm> forms;
    forms.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        forms.push_back(storedForm(rows[i], i));
    // In the order of the index on data, so the look-ups and inserts go to
    // neighbouring pages; and the same record twice in one collection (two
    // swipes in one minute) is one row, as it would be collected one after
    // the other.
    static const std::array<QByteArray, 5> flagTexts = {QByteArray(), frames::flagText(1).toUtf8(), frames::flagText(2).toUtf8(),
                                                        frames::flagText(3).toUtf8(), frames::flagText(4).toUtf8()};
    std::stable_sort(forms.begin(), forms.end(), [](const StoredForm& x, const StoredForm& y) { return x.key() < y.key(); });
    try {
        jet::Transaction whole(db);
        // The look-up and the insert in one statement: one seek on the index.
        jet::Prepared insert(db, QStringLiteral("insert into data (地址,卡號,日期,時間,flag,flagIO) select ?1,?2,?3,?4,?5,?6 "
                                                "where not exists (select * from data where 卡號=?2 and 日期=?3 and "
                                                "時間=?4 and flag=?5 and 地址=?1)"));
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const StoredForm& f = forms[i];
            if (i > 0 && forms[i - 1].key() == f.key()) {
                ++result.already;
                continue;
            }
            insert.bind(1, qint64(f.address));
            insert.bind(2, f.card);
            insert.bind(3, bytesOf(f.date));
            insert.bind(4, bytesOf(f.time));
            insert.bind(5, qint64(f.flag));
            // A flag outside 1..4 has no lock-and-direction text: the column stays empty.
            if (f.flag >= 1 && f.flag <= 4)
                insert.bind(6, flagTexts[std::size_t(f.flag)]);
            else
                insert.bindNull(6);
            try {
                (insert.execute() > 0 ? result.stored : result.already) += 1;
            } catch (const jet::DbError& e) {
                result.failedRows.push_back(f.index);
                if (!result.refusal)
                    result.refusal = e;
            }
        }
        whole.Commit();
    } catch (const jet::DbError& e) {
        result = StoreResult{};
        for (std::size_t i = 0; i < rows.size(); ++i)
            result.failedRows.push_back(i);
        result.refusal = e;
    }
    std::sort(result.failedRows.begin(), result.failedRows.end());
    return result;
}

}  // namespace swipes
