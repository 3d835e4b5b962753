/*
 * Shows a paged report on screen and sends it to a printer or to a PDF file. PageView stacks the
 * report's pages down one scrolling column. The scroll position maps to a page number through
 * pageStep, and only the pages that meet the viewport are painted. Its zoom is either set by the
 * operator or recomputed on each resize while a fit mode is on. PreviewDialog puts a toolbar over
 * the view for fitting, zooming, moving between pages, printing and saving. It keeps the
 * page-number field in step with the view through currentPageChanged. Printing and saving run
 * inside toldOnFailure, which turns report, database and memory failures into messages.
 */
#include "reportpreview.h"

#include "dbfailure.h"
#include "msgbox.h"
#include "pdffile.h"
#include "placement.h"
#include "programfolder.h"
#include "progress.h"
#include "reportpages.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>

namespace report {

namespace {

constexpr int pageGap = 12;  // pixels around and between the pages
constexpr double zoomStep = 1.25;
constexpr double leastZoom = 0.05, mostZoom = 8;

// The icons the platform's own print preview uses, where it has them.
QIcon toolIcon(const char* name)
{
    // A missing image gives an empty icon, not a failed load.
    const QString path = QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/%1-24.png")
                             .arg(QLatin1String(name));
    return QFile::exists(path) ? QIcon(path) : QIcon();
}

// The object name lets each action be found by name.
QAction* addTool(QToolBar* bar, const QString& text, const char* icon, const char* name)
{
    QAction* action = bar->addAction(toolIcon(icon), text);
    action->setObjectName(QLatin1String(name));
    return action;
}

// What the operator asked for and could not be done is told, never let
// through the event loop.
void toldOnFailure(const std::function<void()>& work)
{
    // Only these three kinds of failure are caught here; any other exception goes on to the
    // caller.
    try {
        work();
    } catch (const ReportError& e) {
        ui::MsgBox(e.message(), 48);
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
    } catch (const std::bad_alloc&) {
        tellNoMemory();
    }
}

PrinterChooser& printerChooser()
{
    // Empty until setPrinterChooser is called; while it is empty, print() shows the standard print
    // dialog.
    static PrinterChooser chooser;
    return chooser;
}

}  // namespace

void setPrinterChooser(PrinterChooser chooser) { printerChooser() = std::move(chooser); }

void tellNoMemory() { ui::MsgBox(QStringLiteral("記憶體不足，無法完成報表。"), 16); }

PageView::PageView(const PagedReport& report, QWidget* parent) : QAbstractScrollArea(parent), report(report)
{
    setObjectName(QStringLiteral("pages"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

int PageView::pageCount() const { return report.pageCount(); }

// Screen pixels per report unit. For example, a 96-dpi screen showing a 1200-unit report at zoom 1
// gives 0.08.
double PageView::pixelsPerUnit() const { return zoom * logicalDpiX() / report.resolution(); }

QSize PageView::pageOnScreen() const
{
    const QSizeF units = report.paper().size() * pixelsPerUnit();
    // Each side is at least one pixel, so a very small zoom still gives a page to draw.
    return {std::max(1, int(std::lround(units.width()))), std::max(1, int(std::lround(units.height())))};
}

int PageView::pageStep() const { return pageOnScreen().height() + pageGap; }

int PageView::currentPage() const
{
    // The scroll value divided by the step gives a zero-based index. With a step of 1000 and a
    // value of 2500, page 3 is current.
    return std::clamp(verticalScrollBar()->value() / pageStep() + 1, 1, pageCount());
}

void PageView::showPage(int page)
{
    page = std::clamp(page, 1, pageCount());
    // Page n's top sits at (n - 1) steps. The scroll bar clamps the value to its range, so near
    // the end the last pages stop short of the top.
    verticalScrollBar()->setValue((page - 1) * pageStep());
}

void PageView::fitToWidth()
{
    fit = Fit::Width;
    refit();
}

void PageView::fitInView()
{
    fit = Fit::Page;
    refit();
}

void PageView::zoomBy(double factor)
{
    // The page at the top is kept across the zoom change, so the same page stays in view.
    const int page = currentPage();
    fit = Fit::None;
    zoom = std::clamp(zoom * factor, leastZoom, mostZoom);
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void PageView::refit()
{
    const int page = currentPage();
    const double unitsToDots = double(logicalDpiX()) / report.resolution();
    const QSizeF page1 = report.paper().size() * unitsToDots;  // at zoom 1
    const QSize room = viewport()->size() - QSize(2 * pageGap, 2 * pageGap);
    // The width fitted as if the scroll bar shows, so showing it doesn't refit.
    const int barWidth = verticalScrollBar()->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // At least one pixel of room, so a view smaller than its gaps still gives a positive zoom.
    const double across = std::max(1, room.width() - (fit == Fit::Width ? barWidth : 0)) / page1.width();
    const double down = std::max(1, room.height()) / page1.height();
    // With Fit::None the zoom is left as it was, and only the scroll bars and position are brought
    // up to date.
    if (fit == Fit::Width)
        zoom = std::clamp(across, leastZoom, mostZoom);
    else if (fit == Fit::Page)
        zoom = std::clamp(std::min(across, down), leastZoom, mostZoom);
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void PageView::updateScrollBars()
{
    const QSize page = pageOnScreen();
    // Computed in 64 bits because many pages at a large zoom can pass int's range, then capped at
    // the largest range a scroll bar takes.
    const qint64 height = qint64(pageCount()) * pageStep() + pageGap;
    const int tall = int(std::min<qint64>(height, std::numeric_limits<int>::max()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is the content height less the view's height, so at its end the bottom gap of the
    // last page meets the bottom of the view.
    verticalScrollBar()->setRange(0, std::max(0, tall - viewport()->height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    // The bar has a horizontal range only while one page plus its two gaps is wider than the view.
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * pageGap - viewport()->width()));
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // While a fit mode is on, a resize recomputes the zoom; otherwise the zoom stays and only the
    // ranges change.
    if (fit != Fit::None)
        refit();
    else
        updateScrollBars();
}

// Home and End, with Ctrl or without, go to the first and last page, as the
// toolbar's buttons do.
void PageView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home)
        showPage(1);
    else if (event->key() == Qt::Key_End)
        showPage(pageCount());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void PageView::scrollContentsBy(int, int)
{
    // Any scroll repaints and reports the page now at the top, which the dialog's page field
    // shows.
    viewport()->update();
    emit currentPageChanged(currentPage());
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QSize page = pageOnScreen();
    const int step = pageStep();
    const int top = verticalScrollBar()->value();
    // A page narrower than the view is centred. A wider one starts one gap in and moves with the
    // horizontal scroll bar.
    const int left = std::max(pageGap, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // Only the pages that meet the viewport are drawn. With a step of 1012, a top of 2000 and a
    // 700-pixel view, indexes 1 and 2 are drawn.
    const int first = std::max(0, (top - pageGap) / step);
    const int last = std::min(pageCount() - 1, (top + viewport()->height()) / step);
    const double scale = pixelsPerUnit();
    for (int n = first; n <= last; ++n) {
        const QRect shown(left, pageGap + n * step - top, page.width(), page.height());
        // A black shadow offset by 3 pixels is filled first, then the white page over it.
        p.fillRect(shown.translated(3, 3), Qt::black);
        p.fillRect(shown, Qt::white);
        p.save();
        p.setClipRect(shown);
        p.translate(shown.topLeft());
        p.scale(scale, scale);
        // paper() lies up and left of the printable area, so this shift puts the report's origin
        // inside the drawn margin.
        p.translate(-report.paper().topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        try {
            report.paintPage(p, n);
        } catch (const std::exception&) {
            // A page that can't be read now (the file gone, memory short)
            // stays blank; printing and saving say why.
        }
        // Undoes the clip and transform, so each page starts from the viewport's own coordinates.
        p.restore();
    }
}

PreviewDialog::PreviewDialog(const PagedReport& report, QWidget* parent)
    : QDialog(parent), report(report), view(new PageView(report, this)), bar(new QToolBar(this)),
      pageField(new QLineEdit(this)), pageTotal(new QLabel(this))
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(report.layout().title);

    fitWidth = addTool(bar, QStringLiteral("適合寬度"), "fit-width", "fitWidthAction");
    fitPage = addTool(bar, QStringLiteral("適合頁面"), "fit-page", "fitPageAction");
    fitWidth->setCheckable(true);
    fitPage->setCheckable(true);
    // Starts checked to match fitToScreen, which fits the width when the dialog is first shown.
    fitWidth->setChecked(true);
    QAction* zoomIn = addTool(bar, QStringLiteral("放大"), "zoom-in", "zoomInAction");
    QAction* zoomOut = addTool(bar, QStringLiteral("縮小"), "zoom-out", "zoomOutAction");
    bar->addSeparator();
    QAction* first = addTool(bar, QStringLiteral("第一頁"), "go-first", "firstPageAction");
    QAction* previous = addTool(bar, QStringLiteral("上一頁"), "go-previous", "prevPageAction");
    pageField->setObjectName(QStringLiteral("pageNumEdit"));
    pageField->setAlignment(Qt::AlignRight);
    // The upper bound is at least 1, so a report with no pages still has a valid range.
    pageField->setValidator(new QIntValidator(1, std::max(1, report.pageCount()), pageField));
    const int digits = int(QString::number(report.pageCount()).size());
    // Room for one digit more than the page count, plus 12 pixels: 250 pages leave room for four
    // zeros.
    pageField->setFixedWidth(pageField->fontMetrics().horizontalAdvance(QString(digits + 1, QLatin1Char('0'))) + 12);
    bar->addWidget(pageField);
    pageTotal->setText(QStringLiteral(" / %1 ").arg(report.pageCount()));
    bar->addWidget(pageTotal);
    QAction* next = addTool(bar, QStringLiteral("下一頁"), "go-next", "nextPageAction");
    QAction* lastPage = addTool(bar, QStringLiteral("最後一頁"), "go-last", "lastPageAction");
    bar->addSeparator();
    QAction* printing = addTool(bar, QStringLiteral("打印"), "print", "printAction");
    bar->addSeparator();
    QAction* save = bar->addAction(QStringLiteral("另存為PDF"));
    save->setObjectName(QStringLiteral("savePdfAction"));

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addWidget(bar);
    whole->addWidget(view, 1);

    // The two fit actions are kept exclusive by hand, each unchecking the other.
    connect(fitWidth, &QAction::triggered, this, [this] {
        view->fitToWidth();
        fitWidth->setChecked(true);
        fitPage->setChecked(false);
    });
    connect(fitPage, &QAction::triggered, this, [this] {
        view->fitInView();
        fitPage->setChecked(true);
        fitWidth->setChecked(false);
    });
    // Any zoom clears both fit checks, matching zoomBy, which sets Fit::None.
    const auto zoomed = [this](double factor) {
        view->zoomBy(factor);
        fitWidth->setChecked(false);
        fitPage->setChecked(false);
    };
    connect(zoomIn, &QAction::triggered, this, [zoomed] { zoomed(zoomStep); });
    connect(zoomOut, &QAction::triggered, this, [zoomed] { zoomed(1 / zoomStep); });
    connect(first, &QAction::triggered, this, [this] { view->showPage(1); });
    // Previous and next rely on showPage clamping to the first and last page.
    connect(previous, &QAction::triggered, this, [this] { view->showPage(view->currentPage() - 1); });
    connect(next, &QAction::triggered, this, [this] { view->showPage(view->currentPage() + 1); });
    connect(lastPage, &QAction::triggered, this, [this] { view->showPage(view->pageCount()); });
    // editingFinished also fires on loss of focus. Empty text reads as 0, which showPage clamps to
    // page 1.
    connect(pageField, &QLineEdit::editingFinished, this, [this] { view->showPage(pageField->text().toInt()); });
    // Enter on a page number hands the keys back to the pages, for PgUp and PgDn.
    connect(pageField, &QLineEdit::returnPressed, view, qOverload<>(&QWidget::setFocus));
    connect(view, &PageView::currentPageChanged, this, &PreviewDialog::pageShown);
    connect(printing, &QAction::triggered, this, &PreviewDialog::print);
    connect(save, &QAction::triggered, this, &PreviewDialog::saveAsPdf);
    pageShown(1);
    // Runs after every tool has been added, so each one is reached in the tab order.
    reachByTab();
    view->setFocus();
    ui::placeWhenShown(this);
    installEventFilter(this);
}

// The toolbar's buttons take the focus from Tab as other buttons do (a
// toolbar's buttons take none of their own), in the order shown, after
// the pages.
void PreviewDialog::reachByTab()
{
    QWidget* before = view;
    for (QAction* action : bar->actions()) {
        QWidget* tool = bar->widgetForAction(action);
        // The total label is skipped. Only tool buttons have their focus policy changed; the page
        // field keeps its own.
        if (!tool || action->isSeparator() || tool == pageTotal)
            continue;
        if (qobject_cast<QToolButton*>(tool))
            tool->setFocusPolicy(Qt::TabFocus);
        setTabOrder(before, tool);
        before = tool;
    }
}

void PreviewDialog::pageShown(int page) { pageField->setText(QString::number(page)); }

// Sized before the placement every window gets sees the show: the filter
// installed later runs first.
bool PreviewDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first show sizes the dialog, so a size the operator chose later is kept when it is
    // shown again.
    if (watched == this && event->type() == QEvent::Show && !fitted) {
        fitted = true;
        fitToScreen();
    }
    return QDialog::eventFilter(watched, event);
}

// Over most of the free area below the main window's menu bar, never larger
// than it (800 x 600 and 1024 x 768 get the whole of it), every toolbar
// button shown (smaller icons where the screen is narrow) and the pages
// filling the view's width, where their text reads, from the top of the
// first page.
void PreviewDialog::fitToScreen()
{
    const QRect free = ui::freeRoom(this);
    const QSize room = ui::innerRoom(this);
    // Two steps: smaller icons first, then icons without text if the toolbar still doesn't fit
    // with 20 pixels to spare.
    if (bar->sizeHint().width() > room.width() - 20)
        bar->setIconSize(QSize(16, 16));
    if (bar->sizeHint().width() > room.width() - 20)
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QSize wanted(1100, room.height() * 9 / 10);
    // A free area of 1024 x 768 takes the whole room. On 1920 x 1080 the dialog is 1100 wide and
    // nine tenths of the room's height, bounded by the room.
    const QSize fitted = free.width() < 1280 || free.height() < 960 ? room : wanted.boundedTo(room);
    resize(fitted);
    // The layout is applied now, so the viewport has its new size when fitToWidth measures it.
    if (layout())
        layout()->activate();
    view->fitToWidth();
    view->showPage(1);
}

// Pages go to the printer one at a time, as they go into a saved file; a
// print to a file is a save, leaving no half file when it is stopped.
void PreviewDialog::print()
{
    toldOnFailure([&] {
        QPrinter printer(QPrinter::HighResolution);
        setUpPage(report.layout(), printer);
        printer.setDocName(report.layout().title);
        if (printerChooser()) {
            // A chooser that returns false cancels the print, as a rejected dialog does.
            if (!printerChooser()(printer))
                return;
        } else if (QPrintDialog choose(&printer, this); choose.exec() != QDialog::Accepted) {
            return;
        }
        ui::Progress progress(this, QStringLiteral("正在打印報表……"), report.pageCount());
        // The progress callback returns the value of progress.at; false stops the output after the
        // current page.
        const PaintProgress shown = [&progress](qint64 done, qint64) { return progress.at(int(done)); };
        // Printing to any other output goes page by page to the printer, and a stopped print
        // aborts the print job.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            writePdfFile(report, printer.outputFileName(), shown);
        else if (!printPages(report, printer, shown))
            printer.abort();
    });
}

void PreviewDialog::saveAsPdf()
{
    toldOnFailure([&] {
        QString path = ui::FileDialog({ui::FileDialogKind::Save, QStringLiteral("另存為PDF"),
                                       platform::programFolder(), QStringLiteral("PDF 文件 (*.pdf)")});
        if (path.isEmpty())
            return;
        // The extension is checked without regard to case: "Sales.PDF" is kept as it is, while
        // "sales" becomes "sales.pdf".
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QLatin1String(".pdf");
        ui::Progress progress(this, QStringLiteral("正在另存為PDF……"), report.pageCount());
        // writePdfFile returns false when the operator stops the save. That result isn't needed
        // here, since a stopped save leaves the old file as it was.
        writePdfFile(report, path, [&progress](qint64 done, qint64) { return progress.at(int(done)); });
    });
}

}  // namespace report
