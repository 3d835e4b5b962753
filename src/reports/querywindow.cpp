#include "querywindow.h"

#include "app.h"
#include "dbfailure.h"
#include "msgbox.h"
#include "orderedrows.h"
#include "progress.h"
#include "programfolder.h"
#include "sqlvalue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QLocale>
#include <algorithm>
#include <memory>

namespace querywindow {

void layOut(QWidget* window, QLayout* filters, std::initializer_list<QPushButton*> buttons, QWidget* grid)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    auto* whole = new QVBoxLayout(window);
    whole->addLayout(filters);
    whole->addLayout(row);
    whole->addWidget(grid, 1);
}

QList<grid::Column> columns(std::initializer_list<std::pair<const char*, const char*>> captionsAndFields)
{
    QList<grid::Column> shown;
    for (const auto& [caption, field] : captionsAndFields)
        shown.append({QString::fromUtf8(caption), QString::fromUtf8(field)});
    return shown;
}

void listOrders(QComboBox* box, const QStringList& items, const QString& caption)
{
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(caption);
}

QString joined(const QStringList& clauses) { return clauses.join(QStringLiteral(" and ")); }

QString statement(const QString& start, const QString& opening, const QStringList& clauses, const QString& sort)
{
    return start + (clauses.isEmpty() ? QString() : opening + joined(clauses)) + sort;
}

QString rangeClause(const QString& equal, const QString& between, const QString& first, const QString& last)
{
    return first == last ? equal + first + QStringLiteral(" ") : between + first + QStringLiteral(" and ") + last;
}

bool addClauses(QStringList& clauses, std::initializer_list<TextFilter> filters)
{
    for (const TextFilter& f : filters) {
        if (!f.ticked->isChecked())
            continue;
        const QString value = f.box->currentText().trimmed();
        if (value.isEmpty() || (f.address && !isAddress(value))) {
            ui::MsgBox(QString::fromUtf8(f.missing), 48);
            return false;
        }
        clauses << QString::fromUtf8(f.clause) + (f.address ? sql::number(qint64(value.toInt())) : sql::text(value));
    }
    return true;
}

bool isAddress(const QString& text)
{
    bool whole = false;
    const int address = text.trimmed().toInt(&whole);
    return whole && address >= 0 && address <= 99;
}

int pickedItem(const QComboBox* box)
{
    const int item = box->currentIndex();
    return item >= 0 && box->currentText() == box->itemText(item) ? item : -1;
}

void show(grid::BoundGrid* grid, const QString& statement)
{
    grid->setRecordSource(statement);
    try {
        grid->Refresh();
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
    }
}

QString passModeText(const QVariant& mode)
{
    static const QString texts[] = {QStringLiteral("進出"), QStringLiteral("進"), QStringLiteral("出"),
                                    QStringLiteral("禁止")};
    bool number = false;
    const qlonglong n = mode.toLongLong(&number);
    return mode.isValid() && !mode.isNull() && number && n >= 0 && n <= 3 ? texts[n] : QString();
}

QVariant directionText(const QVariant& flag)
{
    static const QString texts[] = {QStringLiteral("鎖一進"), QStringLiteral("鎖一出"), QStringLiteral("鎖二進"),
                                    QStringLiteral("鎖二出")};
    bool number = false;
    const qlonglong n = flag.toLongLong(&number);
    return flag.isValid() && !flag.isNull() && number && n >= 1 && n <= 4 ? QVariant(texts[n - 1]) : QVariant();
}

namespace {

// A large result is counted between events; the print takes every row.
void waitUntilCounted(grid::BoundGrid* grid)
{
    if (!grid->isCounting())
        return;
    QEventLoop counted;
    QObject::connect(grid, &grid::BoundGrid::recordCountFinished, &counted, &QEventLoop::quit);
    if (grid->isCounting())
        counted.exec();
}

bool confirmedLong(const report::ReportControl& control, int rows)
{
    if (rows <= LongPrint)
        return true;
    const QLocale numbers(QLocale::Chinese, QLocale::Taiwan);
    const QString prompt = QStringLiteral("將打印 %1 行，至少 %2 頁，是否繼續？")
                               .arg(numbers.toString(rows), numbers.toString(control.leastPages(rows)));
    return ui::MsgBox(prompt, 4 + 32 + 256) == ui::vbYes;
}

}  // namespace

void print(QWidget* window, report::ReportControl& control, grid::BoundGrid* grid, const QString& templateName,
           const std::function<void()>& stage)
{
    control.setDataFiles(0, app::databaseFile());
    control.setReportFileName(platform::programFile(templateName));
    try {
        waitUntilCounted(grid);
        if (!confirmedLong(control, grid->RecordCount()))
            return;
        {
            const app::CollectionHold printing(QStringLiteral("打印報表"));
            jet::Transaction staging(app::db);
            stage();
            staging.Commit();
        }
        control.PrintReport(window);
    } catch (const Cancelled&) {
    } catch (const report::ReportError& e) {
        ui::MsgBox(e.message(), 48);
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
    }
}

QList<Staged> copied(std::initializer_list<const char*> fields)
{
    QList<Staged> staged;
    for (const char* name : fields) {
        const QString field = QString::fromUtf8(name);
        staged.append({field, field, {}});
    }
    return staged;
}

Staged passMode(const QString& field) { return {field, field, [](const QVariant& v) { return QVariant(passModeText(v)); }}; }

namespace {

// Rows staged, and rows of the last print deleted, between two looks at
// the events: each step holds the window some tens of milliseconds.
constexpr int stagedPerStep = 10000;
// Up to this many rows are staged in one step: it holds the window about a
// tenth of a second.
constexpr int stagedAtOnce = 30000;

// The staging columns as copied from the listed fields.
QList<jet::OrderedRows::CopiedColumn> copiedFrom(const jet::OrderedRows& rows, const QList<Staged>& columns)
{
    QList<jet::OrderedRows::CopiedColumn> copied;
    const QStringList& names = rows.names();
    for (const Staged& c : columns) {
        const auto found = std::find_if(names.begin(), names.end(), [&](const QString& n) {
            return n.compare(c.field, Qt::CaseInsensitive) == 0;
        });
        if (found == names.end())
            throw jet::DbError(QStringLiteral("Item not found in this collection: '%1'.").arg(c.field));
        copied.append({c.column, static_cast<int>(found - names.begin()), c.written});
    }
    return copied;
}

// The last print's rows, deleted a step at a time: after a long print they
// take a while, and the window goes on painting meanwhile. The operator's
// clicks wait for the staging's steps (the bar's 取消 among them), so that
// none starts another print inside this one.
void emptied(const QString& table, const ui::Progress& progress)
{
    const QString someRows = QStringLiteral("delete from [%1] where rowid in (select rowid from [%1] limit %2)")
                                 .arg(table)
                                 .arg(stagedPerStep);
    while (app::db.Execute(someRows) > 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (progress.cancelled())
            throw Cancelled();
    }
}

}  // namespace

void stageRows(grid::BoundGrid* grid, const QString& table, const QList<Staged>& columns)
{
    // On the screen before the last print's rows are cleared.
    ui::Progress progress(grid->window(), QStringLiteral("正在準備打印的數據……"), grid->RecordCount());
    QCoreApplication::processEvents();
    emptied(table, progress);
    // A print of a few steps' rows is copied in one statement, in the order
    // the rows are read in, without sorting their ids first.
    if (grid->RecordCount() <= stagedAtOnce) {
        std::unique_ptr<jet::OrderedRows> rows = grid->listedRows(app::db);
        if (!progress.at(static_cast<int>(rows->copyInto(table, copiedFrom(*rows, columns), nullptr, nullptr))))
            throw Cancelled();
        return;
    }
    std::unique_ptr<jet::OrderedRows> rows = grid->listedRows(app::db, true);
    if (!rows->positional())
        rows = rows->sortedOnce();
    const QList<jet::OrderedRows::CopiedColumn> copied = copiedFrom(*rows, columns);
    // The engine copies a step's rows at a time, taken by their places.
    qint64 staged = 0;
    for (qint64 place = 0; place < rows->places(); place += stagedPerStep) {
        const jet::RowKey from = jet::OrderedRows::positionKey(place - 1);
        const jet::RowKey through = jet::OrderedRows::positionKey(place + stagedPerStep - 1);
        staged += rows->copyInto(table, copied, place > 0 ? &from : nullptr, &through);
        if (!progress.at(static_cast<int>(staged)))
            throw Cancelled();
    }
}

}  // namespace querywindow
