/*
 * Shows the collected swipes joined to their holders in a bound grid, filters and sorts them, and
 * prints them. The constructor builds the controls and then runs Form_Load, which sets the grid's
 * columns and source, shows the whole unfiltered query and fills the pick lists. Ccx_Click turns
 * each ticked filter into a where clause and reloads the grid with the combined statement.
 * Command2_Click hands the grid to querywindow::print, which copies the listed rows into dataPT
 * through printedColumns before the report prints.
 */
#include "frmque.h"

#include "app.h"
#include "boundgrid.h"
#include "datepicker.h"
#include "named.h"
#include "timepicker.h"
#include "pagedvalues.h"
#include "querywindow.h"
#include "sqlvalue.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace {

using ui::named;

// The join is written in the where part, so a swipe whose card has no people row never shows;
// filter clauses are appended with " and " after it.
const QString base = QStringLiteral(
    "select people.姓名,people.部門,people.職務,data.* from data,people where data.卡號=people.卡號");

// The sort of each item of the order list, in its order.
const char* const orders[][2] = {
    {"1 按日期", " order by data.日期,data.時間,data.地址,data.卡號"},
    {"2 按時間", " order by data.時間"},
    {"3 按地址", " order by data.地址,data.日期,data.時間"},
    {"4 按卡號", " order by data.卡號,data.日期,data.時間"},
    {"5 按部門", " order by people.部門,data.日期,data.時間"},
    {"6 按姓名", " order by people.姓名,data.日期,data.時間"},
};

// A stored time can arrive as a QDateTime or as a QTime; only its time of day is kept.
QTime timeOf(const QVariant& v) { return v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime(); }

}  // namespace

Frmque::Frmque(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frmque"));
    setWindowTitle(QStringLiteral("打卡數据查詢"));
    buildControls();
    Form_Load();
}

void Frmque::buildControls()
{
    const char* captions[] = {" 日  期", "地  址", "卡 號", " 時  間", "姓 名"};
    // The index of each box follows the caption list, which is why the times-of-day box is Cck[3]
    // though it sits beside the days box.
    for (int i = 0; i < 5; ++i) {
        Cck[i] = new QCheckBox(QString::fromUtf8(captions[i]), this);
        Cck[i]->setObjectName(QStringLiteral("Cck_%1").arg(i));
    }
    t1s = named(new ui::DatePicker(this), "t1s");
    t1e = named(new ui::DatePicker(this), "t1e");
    t2s = named(new ui::TimePicker(this), "t2s");
    t2e = named(new ui::TimePicker(this), "t2e");
    // Seconds are shown so a time range can be set to the second.
    for (QTimeEdit* t : {t2s, t2e})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    Cdoor = ui::pickBox(this, "Cdoor");
    Cka = ui::pickBox(this, "Cka");
    Cna = ui::pickBox(this, "Cna");
    Corder = ui::pickBox(this, "Corder");
    Corder->setMinimumContentsLength(8);
    for (QComboBox* box : {Cdoor, Cka, Cna})
        box->setMinimumContentsLength(8);
    Ccx = named(new QPushButton(QStringLiteral("查  看"), this), "Ccx");
    Command2 = named(new QPushButton(QStringLiteral("打印報表"), this), "Command2");
    Command1 = named(new QPushButton(QStringLiteral("退  出"), this), "Command1");
    for (QPushButton* b : {Ccx, Command2, Command1})
        b->setAutoDefault(false);
    DBGrid1 = named(new grid::BoundGrid(this), "DBGrid1");

    auto* filters = new QGridLayout;
    const auto range = [](QWidget* first, QWidget* last) {
        auto* row = new QHBoxLayout;
        row->addWidget(first);
        row->addWidget(new QLabel(QStringLiteral("－")));
        row->addWidget(last);
        row->addStretch();
        return row;
    };
    filters->addWidget(Cck[0], 0, 0);
    filters->addLayout(range(t1s, t1e), 0, 1, 1, 3);
    filters->addWidget(Cck[3], 0, 4);
    filters->addLayout(range(t2s, t2e), 0, 5, 1, 3);
    filters->addWidget(Cck[1], 1, 0);
    filters->addWidget(Cdoor, 1, 1);
    filters->addWidget(Cck[2], 1, 2);
    filters->addWidget(Cka, 1, 3);
    filters->addWidget(Cck[4], 1, 4);
    filters->addWidget(Cna, 1, 5);
    filters->addWidget(Corder, 1, 6, 1, 2);
    filters->setColumnStretch(8, 1);
    // Filters go on top, the three buttons in a right-aligned row under them, and the grid takes
    // whatever height is left.
    querywindow::layOut(this, filters, {Ccx, Command2, Command1}, DBGrid1);
    resize(784, 540);

    connect(Ccx, &QPushButton::clicked, this, &Frmque::Ccx_Click);
    connect(Command2, &QPushButton::clicked, this, &Frmque::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &Frmque::Command1_Click);
}

void Frmque::Form_Load()
{
    // Each pair is a caption and a field; the 大廈 column shows the 部門 field.
    DBGrid1->setColumns(querywindow::columns({{"姓名", "姓名"}, {"大廈", "部門"}, {"職務", "職務"}, {"卡號", "卡號"},
                                              {"日期", "日期"}, {"時間", "時間"}, {"地址", "地址"},
                                              {"進出標誌", "flagio"}, {"採集標誌", "flag"}}));
    // Cells edited in the grid are written back to the data table.
    DBGrid1->setEditTable(QStringLiteral("data"));
    DBGrid1->setDatabaseName(app::databaseFile());
    // The window opens on every swipe, unfiltered and in no set order.
    querywindow::show(DBGrid1, base);

    // Over millions of swipes the lists take each value by one step on an
    // index, and only as far as they are scrolled.
    using ui::PagedValues;
    // Empty values are left out of each list.
    ui::listValues(Cdoor, app::db, QStringLiteral("data"), QStringLiteral("地址"), PagedValues::Reading::Seeking,
                   PagedValues::Blanks::Skipped);
    ui::listValues(Cka, app::db, QStringLiteral("data"), QStringLiteral("卡號"), PagedValues::Reading::Seeking,
                   PagedValues::Blanks::Skipped);
    ui::listValues(Cna, app::db, QStringLiteral("people"), QStringLiteral("姓名"), PagedValues::Reading::Seeking,
                   PagedValues::Blanks::Skipped);
    // No order is picked at first: the box has index -1 and shows the caption as its text.
    querywindow::listOrders(Corder, orders, QStringLiteral("排序方法"));

    // Defaults are today only, 08:00 to 18:00.
    t1s->setDate(QDate::currentDate());
    t1e->setDate(QDate::currentDate());
    t2s->setTime(QTime(8, 0));
    t2e->setTime(QTime(18, 0));
}

void Frmque::Ccx_Click()
{
    QStringList clauses;
    // Equal ends give an equality test: with both pickers on the same day the clause is " data.日期
    // =" followed by that one date.
    if (Cck[0]->isChecked())
        clauses << querywindow::rangeClause(QStringLiteral(" data.日期 ="), QStringLiteral(" data.日期  between "),
                                            sql::date(t1s->date()), sql::date(t1e->date()));
    if (Cck[3]->isChecked())
        clauses << querywindow::rangeClause(QStringLiteral(" data.時間="), QStringLiteral(" data.時間 between "),
                                            sql::time(t2s->time()), sql::time(t2e->time()));
    // A ticked address must be a whole number from 0 to 99 and goes in as a number, while card and
    // name go in as quoted text; a ticked box left empty or invalid shows its message and the grid
    // is not reloaded.
    if (!querywindow::addClauses(clauses, {{Cck[1], Cdoor, " data.地址=", "請選擇地址", true},
                                           {Cck[2], Cka, " data.卡號=", "請選擇卡號"},
                                           {Cck[4], Cna, " people.姓名=", "請選擇姓名"}}))
        return;
    // With no ticked filters the statement is base, a space and the sort alone; otherwise " and "
    // comes first, then the clauses joined by " and ".
    const QString statement = querywindow::statement(base + QStringLiteral(" "), QStringLiteral(" and "), clauses,
                                                     querywindow::sortOf(orders, Corder));
    querywindow::show(DBGrid1, statement);
}

void Frmque::Command2_Click()
{
    grid::BoundGrid* g = DBGrid1;
    // print waits for the row count, asks before a long print, and runs this staging in one
    // transaction while the collection is held.
    querywindow::print(this, CRP, g, QStringLiteral("drda2.rpt"),
                       [g] { querywindow::stageRows(g, QStringLiteral("dataPT"), printedColumns()); });
}

QList<querywindow::Staged> Frmque::printedColumns()
{
    // These fields are copied into dataPT as they are.
    QList<querywindow::Staged> columns = querywindow::copied({"姓名", "部門", "職務", "地址", "卡號", "日期"});
    // The time is stored from its time of day only, and a null time stays null.
    columns.append({QStringLiteral("時間"), QStringLiteral("時間"), [](const QVariant& t) {
                        return t.isNull() || !t.isValid() ? QVariant() : QVariant(jet::storedTime(timeOf(t)));
                    }});
    // Flags 1 to 4 become their four direction texts, and any other value is staged as null.
    columns.append({QStringLiteral("flag"), QStringLiteral("flag"), querywindow::directionText});
    return columns;
}

void Frmque::Command1_Click() { close(); }
