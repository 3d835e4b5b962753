/*
 * Processes attendance for a date range on the dialog's own connection. Form_Load opens that
 * connection and presets the range, and it must succeed before Command1_Click, which uses the
 * connection. A run reads the working hours, checks the range, holds the unattended collection and
 * calls attendance::rebuild inside one transaction under ui::runWorking, whose steps drive the
 * progress bar. While running is set, the controls are disabled and closeEvent and reject keep the
 * window open.
 */
#include "frmkqzl.h"

#include "app.h"
#include "attendance.h"
#include "dbfailure.h"
#include "msgbox.h"
#include "datepicker.h"
#include "named.h"
#include "working.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    return ui::named(new ui::DatePicker(parent), name);
}

}  // namespace

Frmkqzl::Frmkqzl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frmkqzl"));
    setWindowTitle(QStringLiteral("考勤數据整理"));
    Label1 = ui::named(new QLabel(QStringLiteral("整理數据時間段："), this), "Label1");
    DTP1 = datePicker(this, "DTP1");
    DTP2 = datePicker(this, "DTP2");
    Command1 = ui::named(new QPushButton(QStringLiteral("開始"), this), "Command1");
    Command2 = ui::named(new QPushButton(QStringLiteral("退出"), this), "Command2");
    // With auto-default off, Enter in a date field neither starts a run nor closes the window.
    for (QPushButton* b : {Command1, Command2})
        b->setAutoDefault(false);
    Prg = ui::named(new QProgressBar(this), "Prg");
    Prg->setVisible(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("從"), this), 1, 0);
    grid->addWidget(DTP1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), 1, 2);
    grid->addWidget(DTP2, 1, 3);
    grid->addWidget(Prg, 2, 0, 1, 4);
    grid->addWidget(Command1, 3, 1);
    grid->addWidget(Command2, 3, 3);
    // Row 2 keeps the bar's height while the bar is hidden, so the fixed-size window stays the
    // same size when it appears.
    grid->setRowMinimumHeight(2, Prg->sizeHint().height());
    grid->setSizeConstraint(QLayout::SetFixedSize);  // nothing in it grows

    connect(Command1, &QPushButton::clicked, this, &Frmkqzl::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Frmkqzl::Command2_Click);
}

bool Frmkqzl::Form_Load()
{
    try {
        conn = jet::OpenDatabase(app::databaseFile());
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
        // False tells the caller the window cannot be used.
        return false;
    }
    const QDate today = QDate::currentDate();
    // On the 17th of a month the range runs from the 1st to the 17th.
    DTP1->setDate(QDate(today.year(), today.month(), 1));
    DTP2->setDate(today);
    return true;
}

void Frmkqzl::Command1_Click()
{
    // A click that arrives during a run is ignored.
    if (running)
        return;
    Prg->setValue(0);
    std::optional<attendance::WorkingHours> hours;
    try {
        hours = attendance::readWorkingHours(conn);
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
        return;
    }
    // With no working hours set, the start button stays disabled for the rest of this window's
    // life.
    if (!hours) {
        ui::MsgBox(QStringLiteral("請先設置上下班時間！"));
        Command1->setEnabled(false);
        return;
    }
    const QDate first = DTP1->date();
    const QDate last = DTP2->date();
    // Equal dates are allowed and process that one day.
    if (first > last) {
        ui::MsgBox(QStringLiteral("前一個日期不能大于后一個日期，請重新選擇日期！"));
        DTP1->setFocus();
        return;
    }
    // The collection must not come in between: its rows would wait on this
    // run's transaction and fail.
    const app::CollectionHold hold(QStringLiteral("考勤數據整理"));
    // The hold lasts until the method returns, so it also covers the error report.
    setRunning(true);
    try {
        ui::runWorking(
            QStringLiteral("正在整理考勤數據，請稍候…"),
            [&](ui::WorkSteps& steps) {
                int cards = 0;
                int done = 0;
                attendance::Progress progress;
                // With 250 cards the bar goes from 0 of 250 to 250 of 250, one step per card.
                progress.started = [&](int count) { steps.at(0, cards = count); };
                progress.cardDone = [&] { steps.at(++done, cards); };
                jet::Transaction whole(conn);
                attendance::rebuild(conn, *hours, first, last, progress);
                // Commit is reached only when rebuild returns; a DbError skips it and goes to the
                // report below.
                whole.Commit();
            },
            {.follow = [this](long long done, long long cards) {
                Prg->setMaximum(int(cards));
                Prg->setValue(int(done));
                Prg->setVisible(true);
            }});
    } catch (const jet::DbError& e) {
        ui::reportDbFailure(e);
    }
    // The bar is hidden again whether the run finished or failed.
    Prg->setVisible(false);
    setRunning(false);
}

// The controls stay still while a run goes on; the window still repaints.
void Frmkqzl::setRunning(bool on)
{
    // closeEvent and reject read this flag.
    running = on;
    for (QWidget* w : {static_cast<QWidget*>(DTP1), static_cast<QWidget*>(DTP2), static_cast<QWidget*>(Command1),
                       static_cast<QWidget*>(Command2)})
        w->setEnabled(!on);
}

// close goes through closeEvent, so it does nothing during a run.
void Frmkqzl::Command2_Click() { close(); }

// Not while a run goes on: the run would lose its window.
void Frmkqzl::closeEvent(QCloseEvent* event)
{
    if (running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void Frmkqzl::reject()
{
    // Escape comes here rather than through closeEvent, so it needs its own check.
    if (!running)
        QDialog::reject();
}
