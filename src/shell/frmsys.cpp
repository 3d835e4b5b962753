/*
 * A settings dialog for the serial link. It shows the port number, the settings text and the two
 * buffer sizes held in app, and Apply checks new values and stores them both in the system table
 * and in app. Test shows the panel Frame1, which asks for a controller address; while the panel
 * shows, Apply and Test are disabled. Command1_Click opens Comm with whatever the boxes hold at
 * that moment and sets the controller's time as its test. The port is closed before each test and
 * whenever the dialog hides.
 */
#include "frmsys.h"

#include "app.h"
#include "exchanges.h"
#include "msgbox.h"
#include "recordset.h"
#include "keys.h"
#include "numbers.h"
#include "placement.h"
#include "pointer.h"
#include "closewatch.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// A positive 16-bit number, as the settings rows and values hold them.
std::optional<short> positiveShort(const QString& text, int lowest) {
    // wholeNumber gives no value for text that isn't a whole number. For example, "0" with lowest
    // 1 is refused, and so is "32768", which is above the highest short.
    const auto n = ui::wholeNumber(text.trimmed());
    if (!n || *n < lowest || *n > 32767)
        return std::nullopt;
    // The value lies between lowest and 32767 here, so the cast to short keeps it unchanged.
    return short(*n);
}

}  // namespace

frmsys::frmsys(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmsys"));
    setWindowTitle(QStringLiteral("系統設置"));
    const auto box = [this](QLineEdit*& edit, const char* name) {
        edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
    };
    box(Tport, "Tport");
    box(Tset, "Tset");
    box(Tinb, "Tinb");
    box(Toutb, "Toutb");
    const auto button = [](QWidget* parent, QPushButton*& b, const char* name, const QString& caption) {
        b = new QPushButton(caption, parent);
        b->setObjectName(QString::fromLatin1(name));
        // No button becomes the default, so Enter in a box doesn't press any of them.
        b->setAutoDefault(false);
    };
    button(this, Cmdok, "Cmdok", QStringLiteral("應用"));
    button(this, Cmdtest, "Cmdtest", QStringLiteral("測試"));
    button(this, cmdexit, "cmdexit", QStringLiteral("退出"));
    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    tdz = new QLineEdit(Frame1);
    tdz->setObjectName(QStringLiteral("tdz"));
    button(Frame1, Command1, "Command1", QStringLiteral("确定"));
    button(Frame1, Command2, "Command2", QStringLiteral("退出"));

    auto* grid = new QGridLayout(this);
    const QString labels[4] = {QStringLiteral("串口號:"), QStringLiteral("通訊設置:"), QStringLiteral("輸入緩沖區:"),
                               QStringLiteral("輸出緩沖區:")};
    QLineEdit* boxes[4] = {Tport, Tset, Tinb, Toutb};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(labels[i], this), i, 0);
        grid->addWidget(boxes[i], i, 1, 1, 2);
    }
    grid->addWidget(Cmdok, 4, 0);
    grid->addWidget(Cmdtest, 4, 1);
    grid->addWidget(cmdexit, 4, 2);
    auto* panel = new QGridLayout(Frame1);
    panel->addWidget(new QLabel(QStringLiteral("請輸入一個門禁地址："), Frame1), 0, 0, 1, 2);
    panel->addWidget(tdz, 1, 0, 1, 2);
    panel->addWidget(Command1, 2, 0);
    panel->addWidget(Command2, 2, 1);
    grid->addWidget(Frame1, 5, 0, 1, 3);
    // The panel's room is kept while it is hidden, so showing it doesn't move the other widgets.
    ui::keepRoomWhenHidden(Frame1);
    Frame1->hide();

    // In the port box, digits and Backspace pass, and so does any key with no character except
    // Enter; every other key beeps and is dropped.
    new ui::KeyFilter(Tport, [](QKeyEvent* k) {
        const QChar c = ui::typed(k);
        if (c.isDigit() || ui::isBackspace(k) || (c.isNull() && !ui::isEnter(k)))
            return true;
        QApplication::beep();
        return false;
    });
    // In the address box, Enter moves the focus on and is dropped. Digits pass, and so do keys
    // with no character, except Backspace, which is dropped.
    new ui::KeyFilter(tdz, [this](QKeyEvent* k) {
        if (ui::isEnter(k)) {
            focusNextChild();
            return false;
        }
        const QChar c = ui::typed(k);
        return c.isDigit() || (c.isNull() && !ui::isBackspace(k));
    });
    connect(Cmdok, &QPushButton::clicked, this, &frmsys::Cmdok_Click);
    connect(Cmdtest, &QPushButton::clicked, this, &frmsys::Cmdtest_Click);
    connect(cmdexit, &QPushButton::clicked, this, &frmsys::close);
    connect(Command1, &QPushButton::clicked, this, &frmsys::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmsys::Command2_Click);
    // Filled at construction, so the boxes show the values app held when the dialog was made.
    Form_Load();
}

void frmsys::Form_Load() {
    ui::placeWhenShown(this, ui::PlaceOn::Screen);
    Tport->setText(QString::number(app::comport));
    Tset->setText(app::comset);
    Tinb->setText(QString::number(app::inbufsize));
    Toutb->setText(QString::number(app::outbufsize));
}

void frmsys::hideEvent(QHideEvent* event) {
    // Closing the port on every hide frees it after a test, however the dialog is closed.
    Comm.setPortOpen(false);
    QDialog::hideEvent(event);
}

void frmsys::Cmdok_Click() {
    // An empty box takes the focus, and no message is shown.
    for (QLineEdit* b : {Tport, Tset, Tinb, Toutb}) {
        if (b->text().isEmpty()) {
            b->setFocus();
            return;
        }
    }
    // Nothing is stored that the serial port would refuse later.
    const auto port = positiveShort(Tport->text(), 1);
    // Port 0 and any number above serial::highestPortNumber are refused here, before anything is
    // stored.
    if (!port || *port > serial::highestPortNumber) {
        ui::MsgBox(QStringLiteral("通訊端口設置錯誤"), 48);
        Tport->setFocus();
        return;
    }
    const QString settings = Tset->text().trimmed();
    try {
        // Parsed only to learn whether the port would accept the text; the parsed result is not
        // kept.
        serial::parseSettings(settings);
    } catch (const serial::PortError&) {
        ui::MsgBox(QStringLiteral("通訊參數設置錯誤"), 48);
        Tset->setFocus();
        return;
    }
    const auto in = positiveShort(Tinb->text(), 1);
    const auto out = positiveShort(Toutb->text(), 1);
    if (!in || !out) {
        ui::MsgBox(QStringLiteral("緩沖區大小應為1到32767之間的整數"), 48);
        (in ? Toutb : Tinb)->setFocus();
        return;
    }
    // An exception before Commit reaches the catch with no row changed, and app keeps its old
    // values.
    try {
        jet::Transaction whole(app::db);  // the four rows or none
        jet::Recordset rs = app::db.OpenRecordset(QStringLiteral("system"), jet::dbOpenDynaset);
        const auto store = [&rs](const QString& name, const QString& field, const QVariant& value) {
            // A settings row that isn't found is skipped without a word, and the other rows are
            // still stored.
            rs.FindFirst(QStringLiteral("name='") + name + QLatin1Char('\''));
            if (rs.NoMatch())
                return;
            rs.Edit();
            rs.SetField(field, value);
            rs.Update();
        };
        // The numbers are written to zhi as qlonglong; the settings text goes to detail.
        store(QStringLiteral("串口號"), QStringLiteral("zhi"), qlonglong(*port));
        store(QStringLiteral("通訊設置"), QStringLiteral("detail"), settings);
        store(QStringLiteral("輸入緩沖區"), QStringLiteral("zhi"), qlonglong(*in));
        store(QStringLiteral("輸出緩沖區"), QStringLiteral("zhi"), qlonglong(*out));
        rs.Close();
        whole.Commit();
    } catch (const jet::DbError& e) {
        ui::MsgBox(QStringLiteral("設置未能保存：") + e.message(), 48);
        return;
    }
    // app takes the new values only after the commit, so a failed store leaves the running
    // program's settings as they were.
    app::comport = *port;
    app::comset = settings;
    app::inbufsize = *in;
    app::outbufsize = *out;
    close();
}

void frmsys::panelShown(bool shown) {
    Frame1->setVisible(shown);
    // Apply and Test stay disabled while the panel shows, so no store or second test can start
    // during a test.
    Cmdok->setEnabled(!shown);
    Cmdtest->setEnabled(!shown);
}

void frmsys::Cmdtest_Click() { panelShown(true); }

void frmsys::Command2_Click() { panelShown(false); }

void frmsys::Command1_Click() {
    // A press while Comm is busy does nothing.
    if (Comm.isBusy())
        return;
    const QString text = tdz->text().trimmed();
    if (text.isEmpty()) {
        ui::MsgBox(QStringLiteral("請輸入考勤机地址\""));
        tdz->setFocus();
        return;
    }
    const auto address = ui::wholeNumber(text);
    // Accepts 0 to 99; non-numeric text has no value and is refused as well.
    if (!address || *address > 99) {
        ui::MsgBox(QStringLiteral("地址為0-99之間的整數"));
        tdz->setFocus();
        return;
    }
    // Every press tests what the boxes hold now, not an earlier press's values.
    Comm.setPortOpen(false);
    try {
        // Port text that isn't a number becomes 0 here.
        Comm.setCommPort(int(ui::wholeNumber(Tport->text().trimmed()).value_or(0)));
    } catch (const serial::PortError&) {
        ui::MsgBox(QStringLiteral("通訊端口設置錯誤"), 48);
        panelShown(false);
        return;
    }
    try {
        Comm.setSettings(Tset->text().trimmed());
    } catch (const serial::PortError&) {
        ui::MsgBox(QStringLiteral("通訊參數設置錯誤"), 48);
        panelShown(false);
        return;
    }
    const auto in = positiveShort(Tinb->text(), 1);
    const auto out = positiveShort(Toutb->text(), 1);
    bool opened = false;
    QString refusal;  // why the port didn't open, in its own words
    // If either buffer size is invalid, the port is not opened, and the test reports a
    // communication failure with no reason.
    if (in && out) {
        Comm.setInBufferSize(*in);
        Comm.setOutBufferSize(*out);
        try {
            Comm.setPortOpen(true);
            opened = true;
        } catch (const serial::PortError& e) {
            // Kept so that the failure message below can add the port's own reason.
            refusal = controller::portNotOpenText(e);
        }
    }
    ui::hourglass(true);
    // Records whether the dialog is closed while SetTime waits on the port.
    const ui::CloseWatch watch(this);
    // The test sets the controller at this address to the current time; a port that didn't open
    // counts as PortFailed, and no call is made.
    const auto outcome = opened ? controller::SetTime(Comm, int(*address), QTime::currentTime())
                                : controller::Outcome::PortFailed;
    ui::hourglass(false);
    // The panel is hidden whatever the outcome.
    panelShown(false);
    if (watch.closed())
        return;  // closed during the wait: nothing more to say
    switch (outcome) {
    case controller::Outcome::Ok: ui::MsgBox(QStringLiteral("測試成功"), 48); break;
    case controller::Outcome::WrongReply: ui::MsgBox(QStringLiteral("測試失敗"), 48); break;
    default:
        ui::MsgBox(refusal.isEmpty() ? QStringLiteral("通訊失敗") : QStringLiteral("通訊失敗：") + refusal, 48);
        break;
    }
}
