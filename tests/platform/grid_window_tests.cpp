// The bound grid over more rows than its view holds: the view is given a
// window of the rows, the grid's own scroll bar spans them all, and what
// the operator and the windows see is told in rows of the whole result.
#include "app.h"
#include "boundgrid.h"
#include "rowsmodel.h"
#include "testsupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

using testsupport::ProgramFolderTest;

namespace {

constexpr int window = 1000;

class WindowedGrid : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        openSharedDb();
        grid.setDatabaseName(app::databaseFile());
        static_cast<grid::RowsModel*>(grid.model())->setWindowRows(window);
        grid.resize(500, 400);
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }

    // People with the cards 000001, 000002, ...: row r of a listing by card holds card r + 1.
    void addPeople(int rows)
    {
        app::db.Execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                       "insert into people (卡號,姓名,部門) select printf('%06d', i), '人' || i, 'A座' from n")
                            .arg(rows));
    }

    static QString card(int row) { return QStringLiteral("%1").arg(row + 1, 6, 10, QLatin1Char('0')); }

    // The view's row at a point of its viewport, as the operator reads it:
    // the number in the row header and the card shown.
    std::pair<int, QString> shownAt(int y) const
    {
        const QModelIndex at = grid.indexAt(QPoint(2, y));
        return {grid.model()->headerData(at.row(), Qt::Vertical).toInt(), at.siblingAtColumn(0).data().toString()};
    }

    // The current row is 'row' for the callers, and on screen as that row.
    void expectCurrent(int row) const
    {
        EXPECT_EQ(grid.Row(), row);
        EXPECT_EQ(grid.Field("卡號").toString(), card(row));
        const QModelIndex at = grid.currentIndex();
        EXPECT_EQ(at.siblingAtColumn(0).data().toString(), card(row));
        EXPECT_EQ(grid.model()->headerData(at.row(), Qt::Vertical).toInt(), row + 1);
        EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(at))) << "row " << row << " not on screen";
        EXPECT_LE(grid.verticalHeader()->count(), window);
    }

    // The grid's own vertical bar, over every row.
    QScrollBar* ownBar() const
    {
        for (QScrollBar* bar : grid.findChildren<QScrollBar*>())
            if (bar != grid.verticalScrollBar() && bar->orientation() == Qt::Vertical && bar->isVisible())
                return bar;
        return nullptr;
    }

    // Drags the handle of a bar to its end, as with the mouse.
    static void dragToEnd(QScrollBar* bar)
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.subControls = QStyle::SC_All;
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
        QTest::mouseMove(bar, QPoint(handle.center().x(), bar->height() + 50));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(handle.center().x(), bar->height() + 50));
    }

    void wheel(int notches)
    {
        const QPoint at = grid.viewport()->rect().center();
        QWheelEvent event(at, grid.viewport()->mapToGlobal(at), {}, QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }

    grid::BoundGrid grid;
};

TEST_F(WindowedGrid, KeysMoveThroughEveryRowAcrossTheWindowsEdges)
{
    const int total = window * 3 + 500;
    addPeople(total);
    // Read by an index, and as rows sorted once.
    for (const char* select : {"select 卡號,姓名 from people order by 卡號", "select 卡號,姓名 from people order by clng(卡號)"}) {
        SCOPED_TRACE(select);
        grid.setRecordSource(QString::fromUtf8(select));
        grid.Refresh();
        ASSERT_EQ(grid.RecordCount(), total);
        EXPECT_LE(grid.verticalHeader()->count(), window);
        EXPECT_NE(ownBar(), nullptr);

        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        expectCurrent(total - 1);
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        expectCurrent(0);

        // Row by row past the end of the first window, each row once, the
        // rows on screen going up by a row at a time (two where the last row
        // of the window stood at the foot, the top one partly shown).
        QSignalSpy moved(&grid, &grid::BoundGrid::currentRowChanged);
        for (int row = 1; row <= window + 5; ++row) {
            const int top = shownAt(1).first;
            QTest::keyClick(&grid, Qt::Key_Down);
            ASSERT_EQ(grid.Row(), row);
            ASSERT_EQ(grid.currentIndex().siblingAtColumn(0).data().toString(), card(row));
            ASSERT_LE(shownAt(1).first - top, 2) << "row " << row;
            ASSERT_GE(shownAt(1).first - top, 0) << "row " << row;
        }
        ASSERT_EQ(moved.count(), window + 5);
        EXPECT_EQ(moved.last().at(0).toInt(), window + 5);
        expectCurrent(window + 5);
        for (int row = window + 4; row >= window - 5; --row) {
            QTest::keyClick(&grid, Qt::Key_Up);
            ASSERT_EQ(grid.Row(), row);
        }
        expectCurrent(window - 5);

        // A page at a time to the last row and back to the first.
        for (const auto& [key, last] : {std::pair{Qt::Key_PageDown, total - 1}, std::pair{Qt::Key_PageUp, 0}}) {
            for (int presses = 0; grid.Row() != last && presses < total; ++presses) {
                const int before = grid.Row();
                QTest::keyClick(&grid, key);
                ASSERT_NE(grid.Row(), before);
                if (grid.Row() != last) {
                    ASSERT_GT(std::abs(grid.Row() - before), 5);
                }
                expectCurrent(grid.Row());
            }
            expectCurrent(last);
        }
    }
}

TEST_F(WindowedGrid, TheGridsOwnBarAndTheWheelReachEveryRow)
{
    const int total = window * 3 + 500;
    addPeople(total);
    grid.setRecordSource("select 卡號,姓名 from people order by 卡號");
    grid.Refresh();
    grid.setRow(2500);
    expectCurrent(2500);

    QScrollBar* bar = ownBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum() + bar->pageStep(), total);
    dragToEnd(bar);
    EXPECT_EQ(bar->value(), bar->maximum());
    const int last = grid.model()->rowCount() - 1;
    EXPECT_EQ(grid.model()->headerData(last, Qt::Vertical).toInt(), total);
    EXPECT_EQ(grid.model()->index(last, 0).data().toString(), card(total - 1));
    // The last row at the foot of the view, as a view of all the rows shows it.
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.model()->index(last, 0))));
    EXPECT_EQ(shownAt(grid.viewport()->height() - 2), std::pair(total, card(total - 1)));

    // Up by the wheel past the start of the window the end is in.
    const int end = bar->value();
    for (int notch = 0; bar->value() > end - window - 10; ++notch) {
        ASSERT_LT(notch, total) << "the wheel stopped at " << bar->value();
        wheel(1);
    }
    EXPECT_EQ(shownAt(1), std::pair(bar->value() + 1, card(bar->value())));
    EXPECT_LE(grid.verticalHeader()->count(), window);

    // Scrolling moves no row: the next key goes on from the current one.
    EXPECT_EQ(grid.Row(), 2500);
    QTest::keyClick(&grid, Qt::Key_Down);
    expectCurrent(2501);
    EXPECT_EQ(grid.Field(total - 1, "卡號").toString(), card(total - 1));

    // A key that can move no further still brings the current row back into view.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    for (int notch = 0; bar->value() > total - 2 * window; ++notch) {
        ASSERT_LT(notch, total) << "the wheel stopped at " << bar->value();
        wheel(1);
    }
    QTest::keyClick(&grid, Qt::Key_Down);
    expectCurrent(total - 1);
}

// The row header is as wide wherever the window is: the columns stay put.
TEST_F(WindowedGrid, TheRowNumbersOfAllTheRowsSizeTheRowHeader)
{
    const int total = 10 * window + 500;  // a digit more than the first window's numbers
    addPeople(total);
    grid.setRecordSource("select 卡號,姓名 from people order by 卡號");
    grid.Refresh();
    const int width = grid.verticalHeader()->width();
    const int firstColumn = grid.columnViewportPosition(0);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&grid, Qt::Key_Home);
    expectCurrent(total - 1);
    EXPECT_EQ(grid.verticalHeader()->width(), width);
    EXPECT_EQ(grid.columnViewportPosition(0), firstColumn);
}

TEST_F(WindowedGrid, AnEditFarIntoTheRowsWritesItsOwnStoredRow)
{
    addPeople(window * 3 + 500);
    grid.setEditTable("people");
    grid.setRecordSource("select 卡號,姓名 from people order by 卡號");
    grid.Refresh();
    grid.setRow(3000);
    grid.setCurrentIndex(grid.currentIndex().siblingAtColumn(1));
    QTest::keyClick(&grid, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, &grid) << "no editor opened";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();

    EXPECT_EQ(scalar("select 姓名 from people where 卡號='003001'").toString(), "Renamed");
    EXPECT_EQ(count("people", "姓名='Renamed'"), 1);
    EXPECT_EQ(grid.Field(3000, "姓名").toString(), "Renamed");
    EXPECT_EQ(grid.currentIndex().data().toString(), "Renamed");
    expectCurrent(3000);
}

// Counted a step at a time between events, and sorted beside the window
// (an order led by the holder's building) until every row is reached at once.
TEST_F(WindowedGrid, RowsCountedBetweenEventsGrowTheBarAndNotTheView)
{
    const int people = static_cast<int>(grid::RowsModel::CountedAtRefresh) + 3 * window;
    addPeople(people);
    // Swipes of 200 holders in three buildings, stored day by day as collected.
    app::db.Execute("update people set 部門 = case when 卡號 <= '000040' then null when 卡號 <= '000140' then 'B座' "
                    "else 'C座' end where 卡號 <= '000200'");
    app::db.Execute(QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < %1) "
                                   "insert into data (卡號,日期,時間,地址,flagIO,flag) "
                                   "select printf('%06d', i * 7 % 200 + 1), date('2025-01-01', (i / 4000) || ' days'), "
                                   "printf('%02d:%02d:00', 6 + i % 4000 * 14 / 4000, i % 60), i % 20, '鎖一進', 1 from n")
                        .arg(people - 1));
    const struct {
        const char* select;
        int rows;
    } listings[] = {
        {"select 卡號,姓名 from people", people},
        {"select data.卡號,people.部門,data.日期 from data,people where data.卡號=people.卡號 "
         "order by people.部門,data.日期,data.時間",
         people},
    };
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.select);
        if (&listing != listings) {  // the holders of the swipes only, as a site has them
            app::db.Execute("delete * from people where 卡號 > '000200'");
        }
        QSignalSpy finished(&grid, &grid::BoundGrid::recordCountFinished);
        grid.setRecordSource(QString::fromUtf8(listing.select));
        grid.Refresh();
        ASSERT_TRUE(grid.isCounting());
        int mostInView = 0;
        for (int turns = 0; grid.isCounting(); ++turns) {
            ASSERT_LT(turns, 10'000'000) << "still counting";
            QCoreApplication::processEvents();
            mostInView = std::max(mostInView, grid.verticalHeader()->count());
        }
        EXPECT_LE(mostInView, window);
        ASSERT_EQ(finished.count(), 1);
        ASSERT_EQ(grid.RecordCount(), listing.rows);
        QScrollBar* bar = ownBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->maximum() + bar->pageStep(), listing.rows);
        const int headerWidth = grid.verticalHeader()->width();
        for (const auto& [key, row] : {std::pair{Qt::Key_End, listing.rows - 1}, std::pair{Qt::Key_Home, 0}}) {
            QTest::keyClick(&grid, key, Qt::ControlModifier);
            EXPECT_EQ(grid.verticalHeader()->width(), headerWidth);
            EXPECT_EQ(grid.Row(), row);
            EXPECT_EQ(grid.currentIndex().siblingAtColumn(0).data().toString(), grid.Field(row, "卡號").toString());
            EXPECT_EQ(grid.model()->headerData(grid.currentIndex().row(), Qt::Vertical).toInt(), row + 1);
            EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
        }
    }
}

}  // namespace
