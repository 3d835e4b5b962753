#include "boundgrid.h"

#include "dberror.h"
#include "rowsmodel.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QWheelEvent>
#include <algorithm>

namespace grid {

BoundGrid::BoundGrid(QWidget* parent)
    : QTableView(parent), rows(new RowsModel(this)), allRows(new QScrollBar(Qt::Vertical))
{
    setModel(rows);
    // A row at a time, so that the view's place within its window is a row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    addScrollBarWidget(allRows, Qt::AlignTop);
    allRows->hide();
    connect(allRows, &QScrollBar::valueChanged, this, &BoundGrid::showFrom);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
        if (rows->windowed() && !following) {
            following = true;
            allRows->setValue(rows->firstRow() + top);
            following = false;
        }
    });
    // Rows counted beyond the window grow the bar and may widen the row header.
    connect(rows, &RowsModel::countGrew, this, &BoundGrid::updateGeometries);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, as from any other; the arrow keys
    // move within the rows. Going from cell to cell, Tab would hold a
    // keyboard-only operator in a grid of many rows.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(rows, &RowsModel::countFinished, this, &BoundGrid::recordCountFinished);
}

BoundGrid::~BoundGrid() = default;

void BoundGrid::setDatabaseName(const QString& path) { rows->setDatabaseName(path); }
QString BoundGrid::DatabaseName() const { return rows->databaseName(); }
void BoundGrid::setRecordSource(const QString& select) { rows->setRecordSource(select); }
QString BoundGrid::RecordSource() const { return rows->recordSource(); }
void BoundGrid::setColumns(const QList<Column>& columns)
{
    rows->setColumns(columns);
    // Showing other columns is no move to another row.
    if (current >= 0 && rows->columnCount() > 0) {
        placing = true;
        setCurrentIndex(rows->indexOfRow(current, 0));
        placing = false;
    }
}

void BoundGrid::Refresh()
{
    placing = true;
    current = -1;
    try {
        rows->refresh();
    } catch (...) {
        placing = false;
        showAllRowsBar();
        throw;
    }
    showAllRowsBar();
    if (rows->count() > 0 && rows->columnCount() > 0) {
        setCurrentIndex(rows->index(0, 0));
        current = 0;
    }
    placing = false;
    emit currentRowChanged(current);
}

int BoundGrid::RecordCount() const { return rows->count(); }

bool BoundGrid::isCounting() const { return rows->counting(); }

std::unique_ptr<jet::OrderedRows> BoundGrid::listedRows(const jet::Database& db, bool byPlace) const
{
    return rows->listedRows(db, byPlace);
}

void BoundGrid::setEditTable(const QString& table)
{
    rows->setEditTable(table);
    setEditTriggers(rows->editTable().isEmpty()
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed);
}

QString BoundGrid::EditTable() const { return rows->editTable(); }

int BoundGrid::Row() const { return current; }

void BoundGrid::setRow(int row)
{
    if (row < 0 || row >= rows->count())
        throw jet::DbError(QStringLiteral("Invalid row number."));
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    keepInWindow(row);
    setCurrentIndex(rows->indexOfRow(row, column));
    scrollTo(currentIndex());
}

QStringList BoundGrid::FieldNames() const { return rows->fieldNames(); }

QVariant BoundGrid::Field(const QString& name) const { return rows->value(current, name); }

QVariant BoundGrid::Field(int row, const QString& name) const { return rows->value(row, name); }

void BoundGrid::currentChanged(const QModelIndex& now, const QModelIndex& previous)
{
    QTableView::currentChanged(now, previous);
    if (placing)
        return;
    const int row = rows->rowOf(now);
    if (row == current)
        return;
    current = row;
    emit currentRowChanged(row);
}

// The keys move through every row: a move beyond the window takes the
// window along.
QModelIndex BoundGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (!rows->windowed() || current < 0)
        return QTableView::moveCursor(action, modifiers);
    // Scrolled away by the bar, the keys go on from the current row, shown.
    if (!rows->indexOfRow(current, 0).isValid()) {
        keepInWindow(current);
        scrollTo(rows->indexOfRow(current, std::max(0, currentIndex().column())));
    }
    const QModelIndex moved = QTableView::moveCursor(action, modifiers);
    int to = current;
    switch (action) {
    case MoveUp:
        --to;
        break;
    case MoveDown:
        ++to;
        break;
    case MovePageUp:
        to -= rowsOnScreen();
        break;
    case MovePageDown:
        to += rowsOnScreen();
        break;
    case MoveHome:
        if (modifiers & Qt::ControlModifier)
            to = 0;
        break;
    case MoveEnd:
        if (modifiers & Qt::ControlModifier)
            to = rows->count() - 1;
        break;
    default:
        return moved;
    }
    to = std::clamp(to, 0, rows->count() - 1);
    keepInWindow(to);
    return rows->indexOfRow(to, moved.isValid() ? moved.column() : 0);
}

void BoundGrid::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    if (rows->windowed() && std::abs(delta.y()) >= std::abs(delta.x()))
        QApplication::sendEvent(allRows, event);
    else
        QTableView::wheelEvent(event);
}

// The view's bar has its rows on screen (its page) set last. The row
// header is as wide as the numbers of all the rows make it, not only the
// window's, so that the columns keep their place as the window moves.
void BoundGrid::updateGeometries()
{
    const int headerWidth = rows->windowed() ? allRowsHeaderWidth() : 0;
    if (verticalHeader()->minimumWidth() != headerWidth)
        verticalHeader()->setMinimumWidth(headerWidth);
    QTableView::updateGeometries();
    showAllRowsBar();
}

// As the header measures a section, for the number of the last row.
int BoundGrid::allRowsHeaderWidth() const
{
    const QHeaderView* header = verticalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.orientation = Qt::Vertical;
    QFont bold = header->font();
    bold.setBold(true);
    option.fontMetrics = QFontMetrics(bold);
    option.text = QString::number(rows->count());
    return header->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header).width();
}

int BoundGrid::rowsOnScreen() const { return std::max(1, verticalScrollBar()->pageStep()); }

// The grid's own bar stands in for the view's over more rows than the window.
void BoundGrid::showAllRowsBar()
{
    const bool windowed = rows->windowed();
    verticalScrollBar()->setVisible(!windowed);
    allRows->setVisible(windowed);
    const Qt::ScrollBarPolicy policy = windowed ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    if (verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    if (!windowed)
        return;
    const QSignalBlocker quiet(allRows);
    allRows->setRange(0, std::max(0, rows->count() - rowsOnScreen()));
    allRows->setPageStep(rowsOnScreen());
    if (!following)
        allRows->setValue(rows->firstRow() + verticalScrollBar()->value());
}

// The rows from 'top' on screen, the window moved when they are beyond it.
void BoundGrid::showFrom(int top)
{
    if (following)
        return;
    following = true;
    const int inWindow = top - rows->firstRow();
    if (inWindow < 0 || inWindow > verticalScrollBar()->maximum())
        moveWindow(top + rowsOnScreen() / 2 - rows->rowCount() / 2);
    verticalScrollBar()->setValue(top - rows->firstRow());
    following = false;
}

void BoundGrid::keepInWindow(int row)
{
    if (!rows->indexOfRow(row, 0).isValid())
        moveWindow(row - rows->rowCount() / 2);
}

// Moves the window, the rows on screen staying there; the view's current
// index follows the current row, or goes while that row is outside.
void BoundGrid::moveWindow(int first)
{
    const int top = rows->firstRow() + verticalScrollBar()->value();
    const int column = std::max(0, currentIndex().column());
    placing = true;
    rows->setFirstRow(first);
    const QModelIndex now = rows->indexOfRow(current, column);
    if (now.isValid())
        selectionModel()->setCurrentIndex(now, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
    placing = false;
    // The row header sized afresh for the numbers now in the window.
    updateGeometries();
    verticalScrollBar()->setValue(top - rows->firstRow());
}

}  // namespace grid
