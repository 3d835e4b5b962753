#pragma once
#include "boundgrid.h"
#include "database.h"
#include "orderedrows.h"
#include "pagekeys.h"
#include "sortbeside.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QElapsedTimer>
#include <QTimer>
#include <memory>
#include <vector>

namespace grid {

// The rows of a select, a page at a time when first asked for. Each page is
// read by the key of the row before it, so a page far into a large result
// costs what the first one does. The keys that start the pages are found by
// counting the rows: at refresh, after the first page is read, up to
// CountedAtRefresh of them or as many as a short look finds, the rest in
// short steps between events, the row count growing as they are counted.
//
// A view is given at most a window of the rows, from firstRow() on: a view
// keeps some bytes for every row it is given, hidden row header or not,
// which over millions of rows is more than the rows' pages. Rows are told
// by their place in the whole result everywhere but in the model's indexes.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 200;
    static constexpr qint64 CountedAtRefresh = 100000;
    static constexpr int WindowRows = 200000;

    explicit RowsModel(QObject* parent = nullptr);
    ~RowsModel() override;

    void setDatabaseName(const QString& name);
    QString databaseName() const { return path; }
    void setRecordSource(const QString& select) { source = select; }
    QString recordSource() const { return source; }
    void setColumns(const QList<Column>& columns);
    void setEditTable(const QString& table);
    QString editTable() const { return editing; }
    // Fewer rows in the window, for tests; takes effect at the next refresh.
    void setWindowRows(int rows) { windowRows = rows; }

    // Reads the first page, then counts the rows as far as it counts at
    // refresh; throws jet::DbError.
    void refresh();

    int count() const { return shownRows; }
    // Whether there are more rows than the window holds.
    bool windowed() const { return shownRows > windowRows; }
    // The first row of the window; the window stays whole.
    int firstRow() const { return windowStart; }
    void setFirstRow(int row);
    // The index of a row of the result, invalid outside the window.
    QModelIndex indexOfRow(int row, int column) const;
    int rowOf(const QModelIndex& index) const { return index.isValid() ? windowStart + index.row() : -1; }
    // Whether rows are still being counted (the count may still grow).
    bool counting() const { return !countDone; }
    QStringList fieldNames() const { return names; }
    // Throws jet::DbError for an unknown field or a row out of range.
    QVariant value(int row, const QString& field) const;
    int pagesRead() const { return static_cast<int>(pages.size()); }
    // The rows listed, read through another handle; throws jet::DbError.
    std::unique_ptr<jet::OrderedRows> listedRows(const jet::Database& other, bool byPlace = false) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // More rows are counted: count() grew.
    void countGrew(int rows);
    // Every row is counted: RecordCount is final.
    void countFinished(int rows);

private:
    using Page = std::vector<jet::KeyedRow>;
    enum class Reading { Waiting, ForPaint };
    Page* page(int number, Reading reading) const;
    Page readPage(int number) const;
    jet::KeyedRow* loadedRow(int row, Reading reading = Reading::Waiting) const;
    void askAgain();
    bool countOn(qint64 rows, qint64 steps);
    void countInBackground();
    void showCounted();
    void takeSorted();
    void stopSorting();
    int fieldIndex(const QString& name) const;
    int editableTable() const;
    void mapColumns();
    void clear();

    QString path;
    QString source;
    QString editing;
    QList<Column> wanted;
    mutable jet::Database db;  // the grid's own handle; reading a page is no change to the model
    std::unique_ptr<jet::OrderedRows> rows;
    QStringList names;
    QVector<int> shown;   // field index of each column shown, -1 for an unknown field
    QStringList captions;
    int windowRows = WindowRows;

    int counted = 0;                   // rows counted so far
    int shownRows = 0;                 // the rows the grid shows: those counted when it last took them in
    int windowStart = 0;               // the first row of the window
    QElapsedTimer shownSince;
    bool countDone = true;
    PageKeys pageEnds;                 // key of the last row of each full page counted
    jet::RowKey countedTo;             // where counting goes on from
    qint64 walkSteps = 0;              // the engine's steps the next walk of the count may take
    QTimer countTimer;
    // An order read a group at a time is sorted beside meanwhile, when the
    // count goes on past the refresh (by key, it reads past the other groups'
    // rows); once sorted, its rows are reached by their places and every row
    // is counted, unless counting by key ended first.
    std::unique_ptr<jet::SortBeside> sorting;
    QTimer sortWatch;

    mutable QCache<int, Page> pages;
    mutable bool lockedOut = false;  // a page the view asked for met another handle's lock
    mutable QTimer lockRetry;
};

}  // namespace grid
