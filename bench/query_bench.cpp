// The swipe query window over a file of real-site size: 10 000 000 swipes
// and 200 000 people (see scaledata.h). Run with --swipes=N to measure a
// smaller file made the same way.
#include "app.h"
#include "boundgrid.h"
#include "frmfkxxcx.h"
#include "frmkq.h"
#include "frmque.h"
#include "frmtkcx.h"
#include "msgbox.h"
#include "reportcontrol.h"
#include "reportpreview.h"
#include "querywindow.h"
#include "scaledata.h"
#include "spread.h"
#include "swipelist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

qint64 swipes = benchdata::fullSwipes;
QString folder;
using benchdata::millisecondsSince;

void paint(QWidget& w)
{
    w.repaint();
    QCoreApplication::processEvents();
}

// The scale site with the report templates beside the database.
void useScaleDatabase()
{
    folder = benchdata::openScaleSite(swipes);
    const QDir templates(QStringLiteral(KESTROM_REPORT_TEMPLATES));
    for (const QString& name : templates.entryList({QStringLiteral("*.rpt")}))
        QFile::copy(templates.filePath(name), QDir(folder).filePath(name));
    ui::setMessageHandler([](const ui::MessageCall& call) { return ui::defaultButton(call.style); });
}

// Construction to the first screen of every joined swipe, lists filled.
void queryWindowOpens(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* w = new Frmque;
        w->resize(800, 600);
        w->show();
        paint(*w);
        state.SetIterationTime(millisecondsSince(start) / 1000);
        delete w;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(queryWindowOpens)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// One card over a month, clicked as the operator does, to its first screen.
void queryByCardAndDays(benchmark::State& state)
{
    Frmque w;
    w.resize(800, 600);
    w.show();
    paint(w);
    w.Cck[0]->setChecked(true);
    w.Cck[2]->setChecked(true);
    w.t1s->setDate(QDate(2025, 6, 1));
    w.t1e->setDate(QDate(2025, 6, 30));
    int n = 0;
    for (auto _ : state) {
        w.Cka->setEditText(QStringLiteral("%1").arg(++n * 97 % 1000 + 1, 6, 10, QLatin1Char('0')));
        const auto start = std::chrono::steady_clock::now();
        w.Ccx->click();
        paint(w);
        state.SetIterationTime(millisecondsSince(start) / 1000);
        if (w.DBGrid1->RecordCount() == 0)
            state.SkipWithError("nothing listed");
    }
}
BENCHMARK(queryByCardAndDays)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// From the first screen to the last row, once every row is counted.
void scrollToTheEnd(benchmark::State& state)
{
    for (auto _ : state) {
        Frmque w;
        w.resize(800, 600);
        w.show();
        paint(w);
        while (w.DBGrid1->isCounting())
            QCoreApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        w.DBGrid1->setFocus();
        w.DBGrid1->setRow(w.DBGrid1->RecordCount() - 1);
        paint(w);
        state.SetIterationTime(millisecondsSince(start) / 1000);
        if (w.DBGrid1->RecordCount() < swipes)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(scrollToTheEnd)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One address over 37 days, about 10 000 swipes: staged and written as a
// PDF, the question before a long print answered yes.
void printTenThousandRows(benchmark::State& state)
{
    Frmque w;
    w.resize(800, 600);
    w.show();
    paint(w);
    w.Cck[0]->setChecked(true);
    w.t1s->setDate(QDate(2025, 3, 1));
    w.t1e->setDate(QDate(2025, 4, 6));
    w.Cck[1]->setChecked(true);
    w.Cdoor->setEditText(QStringLiteral("7"));
    w.Ccx->click();
    while (w.DBGrid1->isCounting())
        QCoreApplication::processEvents();
    ui::setMessageHandler([](const ui::MessageCall&) { return int(ui::vbYes); });
    report::setPreviewHandler(
        [](const report::ReportControl& control) { control.writePdf(QDir(folder).filePath(QStringLiteral("out.pdf"))); });
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.Command2->click();
        state.SetIterationTime(millisecondsSince(start) / 1000);
    }
    state.counters["rows"] = w.DBGrid1->RecordCount();
    report::setPreviewHandler({});
    ui::setMessageHandler([](const ui::MessageCall& call) { return ui::defaultButton(call.style); });
}
BENCHMARK(printTenThousandRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void listFirstSwipes(Frmque& w, qint64 rows) { benchdata::listFirstSwipes(w, rows, swipes); }

// From the print button to the report handed over, every listed row staged,
// the question before a long print answered yes.
void stageSwipes(benchmark::State& state)
{
    Frmque w;
    listFirstSwipes(w, state.range(0));
    ui::setMessageHandler([](const ui::MessageCall&) { return int(ui::vbYes); });
    std::chrono::steady_clock::time_point start;
    double staged = 0;
    report::setPreviewHandler([&](const report::ReportControl&) { staged = millisecondsSince(start); });
    for (auto _ : state) {
        start = std::chrono::steady_clock::now();
        w.Command2->click();
        state.SetIterationTime(staged / 1000);
    }
    state.counters["rows"] = w.DBGrid1->RecordCount();
    report::setPreviewHandler({});
    ui::setMessageHandler([](const ui::MessageCall& call) { return ui::defaultButton(call.style); });
}
BENCHMARK(stageSwipes)->Arg(40000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The staged rows read and laid out on the preview's pages, to the preview
// shown.
void previewSwipes(benchmark::State& state)
{
    Frmque w;
    listFirstSwipes(w, state.range(0));
    ui::setMessageHandler([](const ui::MessageCall&) { return int(ui::vbYes); });
    report::setPreviewHandler([](const report::ReportControl&) {});
    w.Command2->click();  // staged once
    report::setPreviewHandler({});
    report::ReportControl control;
    control.setDataFiles(0, app::databaseFile());
    control.setReportFileName(QDir(folder).filePath(QStringLiteral("drda2.rpt")));
    int pages = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double shown = 0;
        QTimer closing;
        QObject::connect(&closing, &QTimer::timeout, [&] {
            auto* preview = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            pages = preview->pages()->pageCount();
            shown = millisecondsSince(start);
            preview->reject();
        });
        closing.start(10);
        control.PrintReport();
        state.SetIterationTime(shown / 1000);
    }
    state.counters["rows"] = w.DBGrid1->RecordCount();
    state.counters["pages"] = pages;
    ui::setMessageHandler([](const ui::MessageCall& call) { return ui::defaultButton(call.style); });
}
BENCHMARK(previewSwipes)->Arg(40000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(previewSwipes)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Every sort order of each query window against the same window listing
// in stored order (no sort, no filter), in the same process and on the
// same file, the two taken in turn (ABAB): the first screen from 查看, 30
// jumps to random rows once every row is counted, and the count to its end.
// The file is the scale file with the other windows' tables filled, as it
// is (argument 1 = 0) or with large blocks of empty sort values (1).
struct Listing {
    QWidget* window;
    QComboBox* order;
    QPushButton* query;
    grid::BoundGrid* grid;
};

template <typename Window>
Listing listingOf(Window* w)
{
    if constexpr (std::is_same_v<Window, FrmTkcx>)
        return {w, w->Combo1, w->Command1, w->DBGrid1};
    else
        return {w, w->Corder, w->Ccx, w->DBGrid1};
}

struct Figures {
    std::vector<double> first, jumps, count;
};

// One listing: 'item' is the order list's item, -1 for none.
void measure(const Listing& l, int item, Figures& into, std::mt19937& random)
{
    l.order->setCurrentIndex(item);
    if (item < 0)
        l.order->setEditText(QString());
    auto start = std::chrono::steady_clock::now();
    l.query->click();
    paint(*l.window);
    into.first.push_back(millisecondsSince(start));
    while (l.grid->isCounting())
        QCoreApplication::processEvents();
    into.count.push_back(millisecondsSince(start));
    l.grid->setFocus();
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < 30; ++i) {
        l.grid->setRow(static_cast<int>(random() % static_cast<unsigned>(std::max(1, l.grid->RecordCount()))));
        paint(*l.window);
    }
    into.jumps.push_back(millisecondsSince(start));
}

void report(benchmark::State& state, const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    state.counters[std::string(name) + "_min"] = v.front();
    state.counters[std::string(name) + "_med"] = v[v.size() / 2];
    state.counters[std::string(name) + "_max"] = v.back();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Window>
void everyOrder(benchmark::State& state)
{
    const bool nulls = state.range(0) != 0;
    const int item = static_cast<int>(state.range(1));
    benchdata::openSite(benchdata::queryWindowsDatabase(nulls, swipes));
    auto window = std::make_unique<Window>();
    window->resize(800, 600);
    window->show();
    paint(*window);
    const Listing l = listingOf(window.get());
    state.SetLabel(l.order->itemText(item).toStdString() + (nulls ? " (Nulls)" : ""));
    std::mt19937 random(7);
    Figures order, stored;
    int rows = 0;
    for (auto _ : state) {
        measure(l, -1, stored, random);
        measure(l, item, order, random);
        rows = l.grid->RecordCount();
        state.SetIterationTime(order.first.back() / 1000);
    }
    state.counters["rows"] = rows;
    report(state, "first_ms", order.first);
    report(state, "jumps30_ms", order.jumps);
    report(state, "count_ms", order.count);
    report(state, "stored_first_ms", stored.first);
    report(state, "stored_jumps30_ms", stored.jumps);
    report(state, "stored_count_ms", stored.count);
    state.counters["first_ratio"] = median(order.first) / median(stored.first);
    state.counters["jumps_ratio"] = median(order.jumps) / median(stored.jumps);
    state.counters["count_ratio"] = median(order.count) / median(stored.count);
    window.reset();
    QCoreApplication::processEvents();
    benchdata::openScaleSite(swipes);
}

void orders(benchmark::internal::Benchmark* b, int items)
{
    for (int nulls : {0, 1})
        for (int item = 0; item < items; ++item)
            b->Args({nulls, item});
    b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
}
BENCHMARK_TEMPLATE(everyOrder, Frmque)->Apply([](auto* b) { orders(b, 6); });
BENCHMARK_TEMPLATE(everyOrder, Frmkq)->Apply([](auto* b) { orders(b, 4); });
BENCHMARK_TEMPLATE(everyOrder, FrmFKXXCX)->Apply([](auto* b) { orders(b, 3); });
BENCHMARK_TEMPLATE(everyOrder, FrmTkcx)->Apply([](auto* b) { orders(b, 5); });

// The listed swipes (about range(0) rows, in the order of sort item
// range(1), none when -1) staged for the print, taking turns (ABAB) with
// the bare engine's insert into dataPT of the same rows in the same order.
// Every staging is taken back, so each starts on an empty table as the
// bare insert does.
void stageBesideTheEngine(benchmark::State& state)
{
    Frmque w;
    w.Corder->setCurrentIndex(static_cast<int>(state.range(1)));
    listFirstSwipes(w, state.range(0));
    QString bare = w.DBGrid1->RecordSource();
    bare.replace(QStringLiteral("data.*"), QStringLiteral("data.地址,data.卡號,data.日期,data.時間,data.flag"));
    bare.prepend(QStringLiteral("insert into dataPT (姓名,部門,職務,地址,卡號,日期,時間,flag) "));
    const QList<querywindow::Staged> columns = Frmque::printedColumns();
    app::db.Execute(QStringLiteral("delete from dataPT"));  // what an earlier print left
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            {
                jet::Transaction taken(app::db);
                theirs.push_back(benchdata::seconds([&] { app::db.Execute(bare); }));
            }
            jet::Transaction taken(app::db);
            ours.push_back(
                benchdata::seconds([&] { querywindow::stageRows(w.DBGrid1, QStringLiteral("dataPT"), columns); }));
        }
    }
    state.counters["rows"] = w.DBGrid1->RecordCount();
    benchdata::spread(state, "staging", ours);
    benchdata::spread(state, "engine", theirs);
    benchdata::ratios(state, ours, theirs);
}
BENCHMARK(stageBesideTheEngine)
    ->ArgsProduct({{27000, 1000000}, {-1, 0, 4}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The memory of the program with all four query windows open on the file
// with the other tables filled, each counted to its end (the swipes'
// ten million rows among them): resident and peak, in MB.
double statusMegabytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

void fourWindowsCounted(benchmark::State& state)
{
    benchdata::openSite(benchdata::queryWindowsDatabase(false, swipes));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Frmque swipesWindow;
        Frmkq attendance;
        FrmFKXXCX issued;
        FrmTkcx returned;
        for (QWidget* w : std::initializer_list<QWidget*>{&swipesWindow, &attendance, &issued, &returned}) {
            w->resize(800, 600);
            w->show();
            paint(*w);
        }
        for (grid::BoundGrid* g : {swipesWindow.DBGrid1, attendance.DBGrid1, issued.DBGrid1, returned.DBGrid1})
            while (g->isCounting())
                QCoreApplication::processEvents();
        state.SetIterationTime(millisecondsSince(start) / 1000);
        state.counters["rss_MB"] = statusMegabytes("VmRSS:");
        state.counters["peak_MB"] = statusMegabytes("VmHWM:");
        state.counters["rows"] = swipesWindow.DBGrid1->RecordCount() + attendance.DBGrid1->RecordCount()
                                 + issued.DBGrid1->RecordCount() + returned.DBGrid1->RecordCount();
    }
    benchdata::openScaleSite(swipes);
}
BENCHMARK(fourWindowsCounted)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// 時間 alone ticked (six minutes of every day, about 42 000 swipes of 10 M), to the first
// screen, beside the listing in stored order, ABAB; the count goes on after.
void queryByTimeAlone(benchmark::State& state)
{
    Frmque w;
    w.resize(800, 600);
    w.show();
    paint(w);
    w.t2s->setTime(QTime(12, 0));
    w.t2e->setTime(QTime(12, 5));
    std::vector<double> filtered, stored;
    for (auto _ : state) {
        for (bool ticked : {false, true}) {
            w.Cck[3]->setChecked(ticked);
            const auto start = std::chrono::steady_clock::now();
            w.Ccx->click();
            paint(w);
            (ticked ? filtered : stored).push_back(millisecondsSince(start));
        }
        state.SetIterationTime(filtered.back() / 1000);
        if (w.DBGrid1->RecordCount() == 0)
            state.SkipWithError("nothing listed");
    }
    report(state, "first_ms", filtered);
    report(state, "stored_first_ms", stored);
    state.counters["first_ratio"] = median(filtered) / median(stored);
}
BENCHMARK(queryByTimeAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchdata::takeSizeOption(argc, argv, "--swipes=", swipes);
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    useScaleDatabase();
    std::fprintf(stderr, "database ready after %.0f ms\n", millisecondsSince(start));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    app::db.Close();
    return 0;
}
