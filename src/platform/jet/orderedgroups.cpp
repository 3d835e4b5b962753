// An order led by a column of one table and completed by columns of another
// (the swipes by their holder's building, then by day and time) is one the
// engine sorts a run at a time: every read would sort again the whole run
// of rows alike on the first column it starts in, and a building holds
// millions of swipes. Such an order is read a group (one value of the first
// column) at a time: a large group by walking the other table's index in the
// order of the later columns, looking up each row's first-column row and
// keeping the group's; a small one by letting the engine sort it, which
// costs what the group holds.
#include "keyedsql.h"
#include "orderedrows.h"
#include "selectparts.h"

#include <QHash>
#include <algorithm>

namespace jet {

using namespace keyedsql;

struct OrderedRows::Grouping {
    QString scanFrom;       // the tables, that of the later columns first, joined so the engine keeps them so
    QString leadCount;      // how many rows of the first column's table hold a value
    double leadRows = 0;    // the rows of that table
    double scanRows = 0;    // the rows of the other
    struct Group {
        bool scanned = false;
        RowKey first, last;  // where a scanned group starts and ends
    };
    QHash<QByteArray, Group> groups;
};

namespace {

// Walking the index costs about a page's rows over the group's share of the
// rows for each page read; sorting the group, about what the group holds
// (times two, for the sort). The walk is worth it once share² × rows passes
// a page's rows over two.
constexpr double walkWorthIt = 100;

QByteArray groupId(const QVariant& value)
{
    if (isNull(value))
        return QByteArrayLiteral("null");
    return QByteArray::number(value.typeId()) + ':' + value.toString().toUtf8();
}

}  // namespace

QString OrderedRows::groupedFrom() const { return grouping->scanFrom; }

void OrderedRows::forgetGroupEnds() const
{
    if (grouping)
        grouping->groups.clear();
}

bool OrderedRows::openGrouped(const SelectParts& parts)
{
    if (sortTerms < 2 || tableRefs.size() < 2 || parts.tables.size() != tableRefs.size())
        return false;
    for (int i = 0; i < sortTerms; ++i)
        if (descending[i])
            return false;
    // The table a sort term's plain column (table.column) belongs to; -1 for
    // anything else.
    auto tableOf = [&](const QString& expression) {
        const QStringList pieces = expression.trimmed().split(QLatin1Char('.'));
        if (pieces.size() != 2)
            return -1;
        const QString column = pieces[1].trimmed();
        if (column.isEmpty() || std::any_of(column.begin(), column.end(), [](QChar c) {
                return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(')');
            }))
            return -1;
        for (int t = 0; t < tableRefs.size(); ++t)
            if (tableRefs[t].compare(pieces[0].trimmed(), Qt::CaseInsensitive) == 0)
                return t;
        return -1;
    };
    const int lead = tableOf(parts.order[0].expression);
    const int scanned = tableOf(parts.order[1].expression);
    if (lead < 0 || scanned < 0 || lead == scanned || bounds.size() != tableRefs.size())
        return false;
    for (int i = 2; i < sortTerms; ++i)
        if (tableOf(parts.order[i].expression) != scanned)
            return false;

    auto g = std::make_shared<Grouping>();
    QStringList tables{parts.tables[scanned].name + QStringLiteral(" as ") + tableRefs[scanned]};
    for (int t = 0; t < tableRefs.size(); ++t)
        if (t != scanned)
            tables << parts.tables[t].name + QStringLiteral(" as ") + tableRefs[t];
    g->scanFrom = tables.join(QStringLiteral(" cross join "));
    g->leadCount = QStringLiteral("select count(*) from %1 as %2 where %3 is ?")
                       .arg(parts.tables[lead].name, tableRefs[lead], parts.order[0].expression);
    {
        Statement rows(conn->handle(), QStringLiteral("select count(*) from ") + parts.tables[lead].name);
        g->leadRows = rows.step() ? static_cast<double>(sqlite3_column_int64(rows.get(), 0)) : 0;
    }
    g->scanRows = static_cast<double>(bounds[scanned]);
    grouping = g;

    // Only where the engine reads a group in the order of the later columns
    // as it walks, sorting nothing.
    const Part group{QLatin1Char('+') + keyColumn(0) + QStringLiteral(" is ?"), {}, true, true};
    const QStringList plan = planOf(partQuery(group, false));
    if (std::any_of(plan.begin(), plan.end(), [](const QString& step) { return step.contains(QLatin1String("USE TEMP B-TREE")); })) {
        grouping.reset();
        return false;
    }
    return true;
}

// The first group after 'after' (the first of all when null) in the order,
// read backward when 'reverse'; none past the group of 'through'.
std::optional<QVariant> OrderedRows::nextGroup(const QVariant* after, bool reverse, const RowKey* through) const
{
    const QString k0 = keyColumn(0);
    // Nulls come first.
    if (after && isNull(*after) && reverse)
        return std::nullopt;
    QString condition;
    QVector<QVariant> values;
    if (after && !isNull(*after)) {
        condition = k0 + (reverse ? QStringLiteral(" < ?") : QStringLiteral(" > ?"));
        values << *after;
    } else if (after) {
        condition = k0 + QStringLiteral(" is not null");
    }
    if (through) {
        if (isNull((*through)[0])) {
            condition = joined(condition, k0 + QStringLiteral(" is null"));
        } else {
            condition = joined(condition, QStringLiteral("(%1 <= ? or %1 is null)").arg(k0));
            values << (*through)[0];
        }
    }
    auto firstOf = [&](const QString& where, const QVector<QVariant>& bound, bool downward) -> std::optional<QVariant> {
        QString q = QStringLiteral("select ") + k0 + QStringLiteral(" from (") + innerSelect() + QStringLiteral(") as kestrom_q");
        if (!where.isEmpty())
            q += QStringLiteral(" where ") + where;
        q += QStringLiteral(" order by ") + k0 + (downward ? QStringLiteral(" desc") : QString()) + QStringLiteral(" limit 1");
        CachedStatement st(*conn, q);
        bindAll(st.get(), bound);
        if (!st.step())
            return std::nullopt;
        return fromStored(st.get(), 0, ColumnKind::Other);
    };
    if (auto group = firstOf(condition, values, reverse))
        return group;
    // Read backward, the group of Nulls comes last.
    if (reverse && after && firstOf(k0 + QStringLiteral(" is null"), {}, false))
        return QVariant();
    return std::nullopt;
}

// Whether a group is read by walking the index; if so, where it starts and ends.
bool OrderedRows::groupScanned(const QVariant& value, RowKey& first, RowKey& last) const
{
    const QByteArray id = groupId(value);
    auto known = grouping->groups.constFind(id);
    if (known == grouping->groups.constEnd()) {
        Grouping::Group group;
        CachedStatement count(*conn, grouping->leadCount);
        bindAll(count.get(), {value});
        const double share =
            count.step() ? static_cast<double>(sqlite3_column_int64(count.get(), 0)) / std::max(1.0, grouping->leadRows) : 0;
        if (share * share * grouping->scanRows >= walkWorthIt) {
            auto end = [&](bool reverse) -> std::optional<RowKey> {
                const Part whole{QLatin1Char('+') + keyColumn(0) + QStringLiteral(" is ?"), {value}, true, true};
                CachedStatement st(*conn, partQuery(whole, reverse, keyColumns()));
                bindAll(st.get(), whole.values);
                sqlite3_bind_int64(st.get(), static_cast<int>(whole.values.size()) + 1, 1);
                if (!st.step())
                    return std::nullopt;
                return keyFrom(st.get(), 0);
            };
            const auto firstRow = end(false);
            const auto lastRow = firstRow ? end(true) : std::nullopt;
            // Rows without a value on the second column come first and lie
            // outside any range of the index: such a group is sorted.
            group.scanned = firstRow && lastRow && !isNull((*firstRow)[1]);
            if (group.scanned) {
                group.first = *firstRow;
                group.last = *lastRow;
            }
        }
        known = grouping->groups.insert(id, group);
    }
    first = known->first;
    last = known->last;
    return known->scanned;
}

// The rows of one group after 'from' (from its start when null) and up to
// 'through', in the order of the later sort columns.
OrderedRows::Part OrderedRows::groupPart(const QVariant& value, const RowKey* from, const RowKey* through,
                                         bool reverse) const
{
    RowKey first, last;
    const bool scanned = groupScanned(value, first, last);
    // A scanned group's value is only checked (the unary plus keeps any
    // index on it unused); a sorted one's is where the engine starts.
    Part part{(scanned ? QStringLiteral("+") : QString()) + keyColumn(0) + QStringLiteral(" is ?"), {value}, true, scanned};
    auto add = [&](const Part& p) {
        part.condition = joined(part.condition, p.condition);
        part.values << p.values;
    };
    if (from)
        add(exactlyBeyond(*from, reverse));
    if (through) {
        Part past = exactlyBeyond(*through, false);
        past.condition = QStringLiteral("not ") + past.condition;
        add(past);
    }
    if (!scanned)
        return part;
    // The walk of the index starts and ends at the group's ends or the
    // keys read from and to. The lower end takes the leading columns as one
    // range (what it leaves out comes before it); the upper end only the
    // first of them, as rows equal to it there and without a value further
    // on come before it.
    RowKey lower = reverse ? first : (from ? *from : first);
    RowKey upper = reverse ? (from ? *from : last) : last;
    if (!reverse && through && (*through)[0] == value)
        upper = *through;
    if (const auto range = leadRange(lower, 1))
        add(*range);
    if (!isNull(upper[1]))
        add(Part{keyColumn(1) + QStringLiteral(" <= ?"), {upper[1]}});
    return part;
}

OrderedRows::Parts OrderedRows::groupedParts(const RowKey* from, bool reverse, const RowKey* through) const
{
    struct Reached {
        bool begun = false;
        QVariant group;
    };
    return [this, from = from ? std::optional<RowKey>(*from) : std::nullopt,
            through = through ? std::optional<RowKey>(*through) : std::nullopt, reverse,
            reached = Reached{}]() mutable -> std::optional<Part> {
        const RowKey* end = through ? &*through : nullptr;
        const RowKey* start = nullptr;
        std::optional<QVariant> group;
        if (!reached.begun && from) {
            group = (*from)[0];
            start = &*from;
        } else {
            group = nextGroup(reached.begun ? &reached.group : nullptr, reverse, end);
        }
        reached.begun = true;
        if (!group)
            return std::nullopt;
        reached.group = *group;
        return groupPart(*group, start, end, reverse);
    };
}

}  // namespace jet
