/*
 * Lists the door addresses from the doors table and lets the operator open lock one or lock two of
 * a chosen door over the serial port Comm. The constructor builds the widgets and then calls
 * Form_Load to fill the address box. Copen_Click checks the typed address against the table and
 * requires a lock choice. It then disables Copen, runs controller::OpenLock, and hands every
 * ending to finish. A CloseWatch taken before the wait keeps a closed dialog silent, and hiding
 * the dialog closes the port.
 */
#include "frmspe.h"

#include "app.h"
#include "exchanges.h"
#include "msgbox.h"
#include "named.h"
#include "recordset.h"
#include "sqlvalue.h"
#include "numbers.h"
#include "pointer.h"
#include "closewatch.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using controller::Outcome;

Frmspe::Frmspe(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Frmspe"));
    setWindowTitle(QStringLiteral("特殊情況處理"));
    Cdoor = ui::pickBox(this, "Cdoor");
    Option1 = new QRadioButton(QStringLiteral("鎖一"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option2 = new QRadioButton(QStringLiteral("鎖二"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    // Neither option is chosen when the window opens.
    auto* locks = new QButtonGroup(this);
    // The group makes the two radio buttons exclusive, so at most one lock can be checked when
    // Copen_Click reads them.
    locks->addButton(Option1);
    locks->addButton(Option2);
    Copen = new QPushButton(QStringLiteral("開 鎖"), this);
    Copen->setObjectName(QStringLiteral("Copen"));
    Cmdexit = new QPushButton(QStringLiteral("退 出"), this);
    Cmdexit->setObjectName(QStringLiteral("Cmdexit"));
    // With autoDefault off, pressing Enter in the address box does not fire either button through
    // the dialog's default-button handling.
    for (QPushButton* b : {Copen, Cmdexit})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("請選擇欲打開門鎖地址："), this), 0, 0, 1, 2);
    grid->addWidget(Cdoor, 1, 0, 1, 2);
    grid->addWidget(Option1, 2, 0);
    grid->addWidget(Option2, 2, 1);
    grid->addWidget(Copen, 3, 0);
    grid->addWidget(Cmdexit, 3, 1);

    connect(Copen, &QPushButton::clicked, this, &Frmspe::Copen_Click);
    connect(Cmdexit, &QPushButton::clicked, this, &Frmspe::close);
    // Runs last because it fills Cdoor, which must already exist.
    Form_Load();
}

void Frmspe::Form_Load() {
    jet::Recordset rs = app::db.OpenRecordset(QStringLiteral("doors"), jet::dbOpenDynaset);
    // An empty table still opens the dialog, with only this warning and an empty address box.
    if (rs.Eof())
        ui::MsgBox(QStringLiteral(" 請先在系統設置里配置門鎖"), 48);
    for (; !rs.Eof(); rs.MoveNext())
        Cdoor->addItem(rs.Field(QStringLiteral("地址")).toString());
    rs.Close();
    // Copen_Click treats empty text as no door chosen.
    Cdoor->setEditText(QString());
}

void Frmspe::hideEvent(QHideEvent* event) {
    // The port is released whenever the dialog is hidden, whether by Cmdexit or by the window's
    // own close.
    Comm.setPortOpen(false);
    QDialog::hideEvent(event);
}

// This is the shared end of every attempt after Copen was disabled. A port failure passes false,
// so Copen stays disabled after the message.
void Frmspe::finish(const QString& message, bool enableOpen, const ui::CloseWatch& watch) {
    ui::hourglass(false);
    // Closed during its wait: the attempt ends without a word.
    if (!watch.closed())
        ui::MsgBox(message, 48);
    Copen->setEnabled(enableOpen);
}

void Frmspe::Copen_Click() {
    const QString text = Cdoor->currentText().trimmed();
    if (text.isEmpty()) {
        ui::MsgBox(QStringLiteral("請選擇門號!"), 48);
        return;
    }
    const double typed = ui::leadingNumber(text);
    if (typed > 99)
        return;  // no such row can exist
    jet::Recordset rs = app::db.OpenRecordset(
        QStringLiteral("select * from doors where 地址=") + sql::number(typed), jet::dbOpenDynaset);
    if (rs.Eof()) {
        rs.Close();
        return;
    }
    const int address = rs.Field(QStringLiteral("地址")).toInt();
    rs.Close();
    // Neither lock is chosen when the window opens: a door the operator
    // didn't choose is never opened.
    if (!Option1->isChecked() && !Option2->isChecked()) {
        ui::MsgBox(QStringLiteral("請選擇鎖號!"), 48);
        return;
    }
    const int lock = Option1->isChecked() ? 1 : 2;

    // Disabling the button before the wait stops a second click from starting another exchange.
    Copen->setEnabled(false);
    ui::hourglass(true);
    // Taken before any wait, so finish can tell whether the dialog was closed meanwhile.
    const ui::CloseWatch watch(this);
    if (const auto refused = controller::refusalFromSettings(Comm)) {
        finish(controller::portNotOpenText(*refused), false, watch);
        return;
    }
    // Ok, WrongReply and NoReply give Copen back; PortFailed and Refused leave it disabled.
    switch (controller::OpenLock(Comm, address, lock)) {
    case Outcome::Ok: finish(QStringLiteral("開門成功"), true, watch); break;
    case Outcome::WrongReply: finish(QStringLiteral("開門失敗"), true, watch); break;
    case Outcome::NoReply: finish(QStringLiteral("連接失敗"), true, watch); break;
    case Outcome::PortFailed:
    case Outcome::Refused: finish(QStringLiteral("串口通信端口沒有打開"), false, watch); break;
    }
}
