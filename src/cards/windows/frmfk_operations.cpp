// The three operations of the card operations window and its card read.
#include "frmfk.h"

#include "app.h"
#include "cardentry.h"
#include "dbfailure.h"
#include "exchanges.h"
#include "msgbox.h"
#include "pointer.h"
#include "recordset.h"
#include "serialport.h"
#include "sqlvalue.h"
#include "windowkit.h"
#include "withdraw.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

QString number(int address) { return QString::number(address); }

// No good echo in time: the frame may still have reached the controller,
// which then holds what the database doesn't say (a late or wrong echo
// comes from a controller that acted). The rebuild sets its list from the
// database again.
QString commFailed(int address)
{
    return number(address) + QStringLiteral("號門通訊出錯：控制器可能已經執行了這次操作（應答遲到或不符），請用「發卡信息重整」重整 ")
           + number(address) + QStringLiteral(" 號門，使控制器與發卡記錄一致。");
}

// The database lists a card the controller no longer holds.
QString databaseAhead(int address, const QString& card)
{
    return QStringLiteral("卡號 ") + card + QStringLiteral(" 已不在 ") + number(address)
           + QStringLiteral(" 號門，但數據庫仍有它的記錄！");
}

// True only for exactly ten characters, each an ASCII digit 0 to 9: "0000000001" passes, while a
// nine-digit "000000001" or a ten-character text with a space or a letter fails.
bool tenDigits(const QString& text)
{
    return text.size() == 10 && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

// One operation or card read under way: the buttons are held and a second
// press starts nothing; a close asked for meanwhile is carried out once the
// address under way is finished.
class FrmFK::Run {
public:
    // The focused widget is kept in a QPointer, so if it is destroyed during the run the pointer
    // becomes null and the destructor skips restoring its focus.
    explicit Run(FrmFK& window) : w(window), focused(QApplication::focusWidget())
    {
        w.running = true;
        hold(true);
    }
    // Runs on every way out of the handler's scope, early returns, breaks and exceptions alike, so
    // the buttons are never left disabled. The flags are cleared before close() is called so that
    // the close is no longer held back as running.
    ~Run()
    {
        hold(false);
        w.running = false;
        if (focused)
            focused->setFocus();
        if (w.closeAsked) {
            w.closeAsked = false;
            w.close();
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

private:
    void hold(bool held)
    {
        // These are the same five buttons for every kind of run: read, issue, change, delete, and
        // the window's close button.
        for (QPushButton* b : {w.Cmdadd, w.cmdchg, w.cmddel, w.Command2, w.Command1})
            b->setEnabled(!held);
    }
    FrmFK& w;
    QPointer<QWidget> focused;
    // Members are destroyed after the destructor body, so this hold is still in force while the
    // deferred close() runs.
    const app::CollectionHold held{QStringLiteral("卡操作")};
};

// Takes a snapshot of the form once, before any exchange. The selected door rows are collected as
// list indexes in ascending order, whatever order they were picked in.
FrmFK::Entered FrmFK::entered() const
{
    Entered e;
    e.card = Tkh->currentText().trimmed();
    e.physical = tcard->text().trimmed();
    e.terms = enteredTerms();
    e.holder = {e.card, Tname->text(), Cdw->text(), Tzhiwu->text(), tsfz->text()};
    for (int i = 0; i < dooraddr->count(); ++i)
        if (dooraddr->item(i)->isSelected())
            e.selected << i;
    return e;
}

// The window terms from the form come first; address, card and physical number are then laid over
// them for the one door.
cardstore::IssuedCard FrmFK::issuedAs(int address, const Entered& e) const
{
    cardstore::IssuedCard c = e.terms;
    c.address = address;
    c.card = e.card;
    c.physical = e.physical;
    return c;
}

// Only the card number, the holder boxes and the physical number are cleared; the door selection
// and the window terms stay as they were.
void FrmFK::emptyEntryBoxes()
{
    for (QLineEdit* box : {Tname, Tzhiwu, Cdw, tsfz, tcard})
        box->clear();
    Tkh->setEditText(QString());
}

// Any row with this physical number under a different card number, at any address, counts as
// taken. The same card's own rows are excluded, so issuing a card to a further door with its own
// physical number still passes.
bool FrmFK::physicalTakenByAnother(const QString& physical, const QString& card)
{
    jet::Recordset rs = app::db.OpenRecordset(QStringLiteral("select 卡號 from faka where 物理卡號=")
                                                  + sql::text(physical) + QStringLiteral(" and 卡號<>") + sql::text(card),
                                              jet::dbOpenSnapshot);
    return !rs.Eof();
}

// The hourglass is shown only around the controller exchange; the result is the controller's
// answer, passed on unchanged.
bool FrmFK::add(frames::CardEntry entry)
{
    ui::hourglass(true);
    const bool added = controller::addtodoor(*Comm, entry, controller::cardIssueAdd, controller::windowHooks());
    ui::hourglass(false);
    return added;
}

bool FrmFK::remove(int address, const QString& card)
{
    ui::hourglass(true);
    const bool removed = controller::delfromdoor(*Comm, address, card);
    ui::hourglass(false);
    return removed;
}

// The controller no longer holds a card its row still stands for: the row
// goes into the returned-card history and leaves the store, as a delete's.
void FrmFK::forget(int address, const QString& card, const QString& told, int style)
{
    // If the store fails, the row stays, and the message warns that the database lists a card the
    // controller no longer holds.
    if (jet::storeAtomically(
            app::db, [&] { cardstore::archiveAndRemove(app::db, address, card); }, ui::reportDbFailure))
        ui::MsgBox(told, style);
    else
        ui::MsgBox(databaseAhead(address, card), 48);
}

// ---- card read ----

void FrmFK::Command1_Click()
{
    // A click that arrives while another run is in progress is ignored here rather than queued.
    if (running)
        return;
    Run run(*this);
    // Cleared before the read, so a read that returns nothing leaves the box empty instead of
    // showing the previous card's number.
    tcard->clear();
    if (const auto physical = controller::ReadCard(*Comm, app::fkjdz, controller::windowHooks()))
        tcard->setText(*physical);
}

// ---- issue ----

bool FrmFK::issueChecks(Entered& e)
{
    if (e.card.isEmpty()) {
        ui::MsgBox(QStringLiteral("請輸入卡號！"), 0);
        return false;
    }
    // The box takes digits only, but a number picked from the list is the
    // personnel record's as stored.
    if (cardNumberRefused(e.card))
        return false;
    if (tcard->text().isEmpty()) {
        ui::MsgBox(QStringLiteral("請刷卡后，按讀卡讀入卡號"), 48);
        return false;
    }
    // Stored as the controller holds it: padded to ten digits.
    const auto padded = frames::paddedPhysical(e.physical);
    // An empty optional means the text cannot be stored as a ten-digit number.
    if (!padded) {
        ui::MsgBox(QStringLiteral("物理卡號應為10位整數，如'0000000001'"), 48);
        return false;
    }
    // e is taken by reference, so the padded number also reaches issueAt and the taken-number
    // check below.
    e.physical = *padded;
    if (dooraddr->count() == 0) {
        QApplication::beep();
        ui::MsgBox(QStringLiteral("請先在門鎖設置處設置門鎖地址"), 0);
        return false;
    }
    if (e.selected.isEmpty()) {
        QApplication::beep();
        ui::MsgBox(QStringLiteral("請選擇門鎖地址"), 0);
        dooraddr->setFocus();
        return false;
    }
    if (physicalTakenByAnother(e.physical, e.card)) {
        ui::MsgBox(QStringLiteral("物理卡號已經存在！"), 0);
        return false;
    }
    // Card issue leaves the time order to a date window when one is ticked.
    return windowChecks(!Ch[0]->isChecked());
}

// The window checks issue and change share, in their order.
bool FrmFK::windowChecks(bool timeOrderTested)
{
    // The checks run in this order, and the first one that fails is the only one reported; the
    // midnight test runs whether or not any window is ticked.
    if (timeOrderTested && Ch[2]->isChecked() && timeOrderWrong()) {
        ui::MsgBox(QStringLiteral("時間輸入錯誤"), 48);
        return false;
    }
    if (midnightInTimeWindow()) {
        ui::MsgBox(midnightRefused(), 48);
        return false;
    }
    if (Ch[0]->isChecked() && dateOrderWrong()) {
        QApplication::beep();
        ui::MsgBox(QStringLiteral("日期有錯"), 48);
        // The start date is set to the end date, so the pair is in order when the operator tries
        // again.
        ddate[0]->setDate(ddate[1]->date());
        return false;
    }
    if (Ch[1]->isChecked() && weekdayOrderWrong()) {
        ui::MsgBox(QStringLiteral("星期輸入錯誤"), 48);
        return false;
    }
    return true;
}

// An operation's checks read the database too; one it can't read stops
// the operation like a failed check, with the engine's words.
bool FrmFK::checksPass(const std::function<bool()>& checks)
{
    // Only jet::DbError is caught here; any other exception thrown by the checks passes through to
    // the caller.
    try {
        return checks();
    } catch (const jet::DbError& error) {
        ui::reportDbFailure(error);
        return false;
    }
}

void FrmFK::Cmdadd_Click()
{
    if (running)
        return;
    Entered e = entered();
    // The checks run before Run is created, so a refused issue never disables the buttons.
    if (!checksPass([&] { return issueChecks(e); }))
        return;
    Run run(*this);
    // This is the index of the list's last row, not of the last selected one. The boxes are
    // emptied only when that row is selected and the issue there succeeds.
    const int last = dooraddr->count() - 1;
    for (int i : e.selected) {
        const int address = dooraddr->item(i)->text().toInt();
        bool issued = false;
        try {
            issued = cardstore::isIssuedAt(app::db, address, e.card);
        } catch (const jet::DbError& error) {
            ui::reportDbFailure(error);
            // A failed read stops the loop; the addresses after it are left untouched, and the
            // list is still refreshed below.
            break;
        }
        if (issued)
            ui::MsgBox(e.card + QStringLiteral("可以開地址為") + number(address) + QStringLiteral("的門!"), 48);
        else if (issueAt(address, e) && i == last)
            emptyEntryBoxes();
        // A close asked for during this address's exchange ends the loop before the next address.
        if (closeAsked)
            break;
    }
    listPeopleCards();
}

// The controller is written first. A row is stored only once the controller has taken the card,
// and if the store fails the card is withdrawn from the controller again.
bool FrmFK::issueAt(int address, const Entered& e)
{
    const cardstore::IssuedCard card = issuedAs(address, e);
    if (!add(cardEntry(card))) {
        ui::MsgBox(commFailed(address), 0);
        return false;
    }
    // The issued row and the holder's details go in one atomic store, so neither is written
    // without the other.
    if (!jet::storeAtomically(app::db, [&] {
            cardstore::insertIssued(app::db, card);
            cardstore::writeHolder(app::db, e.holder);
        }, ui::reportDbFailure)) {
        withdrawUnstored(address, e.card, [&] { return remove(address, e.card); });
        return false;
    }
    ui::MsgBox(QStringLiteral("卡號 ") + e.card + QStringLiteral(" 已經添加,它能開 ") + number(address)
                   + QStringLiteral(" 號門"),
               48);
    return true;
}

// ---- change ----

bool FrmFK::changeChecks(Entered& e)
{
    // Falls back to the raw text when it cannot be padded; the length and digit checks below then
    // refuse it.
    if (physicalTakenByAnother(frames::paddedPhysical(e.physical).value_or(e.physical), e.card)) {
        ui::MsgBox(QStringLiteral("物理卡號已經存在！"), 0);
        return false;
    }
    const QString typed = tcard->text();
    // Every condition is evaluated when the array is built, but only the first true one is
    // reported. For example, typed "123" is not empty, so the length refusal is shown.
    const std::pair<bool, const char*> refusals[] = {
        {Tkh->currentText().isEmpty(), "請輸入卡號"},
        {typed.isEmpty(), "請輸入物理卡號"},
        {typed.size() != 10, "請按'讀卡'按扭讀入卡號"},
        {!tenDigits(typed), "物理卡號應為10位整數，如'0000000001'"},
    };
    for (const auto& [refused, text] : refusals)
        if (refused) {
            ui::MsgBox(QString::fromUtf8(text), 48);
            return false;
        }
    if (e.selected.isEmpty()) {
        ui::MsgBox(QStringLiteral("請選擇要修改的地址！"), 0);
        return false;
    }
    if (!windowChecks(true))
        return false;
    // The card only has to be issued at some address; changeAt checks each selected door
    // separately.
    if (!cardstore::isIssued(app::db, e.card)) {
        ui::MsgBox(QStringLiteral("該卡號沒有發卡記錄!"), 0);
        return false;
    }
    return !cardNumberRefused(e.card);
}

void FrmFK::cmdchg_Click()
{
    if (running)
        return;
    Entered e = entered();
    if (!checksPass([&] { return changeChecks(e); }))
        return;
    Run run(*this);
    // Walks every row of the door list, not only the selected ones, so that the last row's index
    // can trigger emptying the boxes whatever the outcome at the doors. A close asked for stops
    // the loop before the next row.
    for (int i = 0; i < dooraddr->count() && !closeAsked; ++i) {
        if (e.selected.contains(i))
            changeAt(dooraddr->item(i)->text(), e);
        if (i == dooraddr->count() - 1)
            emptyEntryBoxes();
    }
}

// The change runs in three steps, and each failure leaves a known state. If removing the old entry
// fails, nothing has changed. If adding the new one fails, the door lacks the card, so the row is
// archived. If the store fails, the new entry is removed again.
void FrmFK::changeAt(const QString& entry, const Entered& e)
{
    int address = 0;
    try {
        jet::Recordset row = app::db.OpenRecordset(QStringLiteral("select * from faka where 地址=")
                                                   + sql::number(entry.toLongLong()) + QStringLiteral(" and 卡號=")
                                                   + sql::text(e.card));
        if (row.Eof()) {
            ui::MsgBox(QStringLiteral("該卡在門") + entry + QStringLiteral("沒有發卡記錄"), 0);
            return;
        }
        // The address is taken from the stored row rather than from the list text.
        address = row.Field(QStringLiteral("地址")).toInt();
    } catch (const jet::DbError& error) {
        ui::reportDbFailure(error);
        return;
    }
    if (!remove(address, e.card)) {
        ui::MsgBox(commFailed(address), 0);
        return;
    }
    const cardstore::IssuedCard card = issuedAs(address, e);
    if (!add(cardEntry(card))) {
        forget(address, e.card,
               number(address) + QStringLiteral("號門通訊出錯，卡號 ") + e.card + QStringLiteral(" 已從該門刪除，請重新發卡！"), 0);
        return;
    }
    if (!jet::storeAtomically(app::db, [&] {
            cardstore::removeIssued(app::db, address, e.card);
            cardstore::insertIssued(app::db, card);
            cardstore::writeHolder(app::db, e.holder);
        }, ui::reportDbFailure)) {
        // The controller holds the new terms, the database the old ones.
        if (remove(address, e.card))
            forget(address, e.card,
                   QStringLiteral("卡號 ") + e.card + QStringLiteral(" 未能存入數據庫，已從 ") + number(address)
                       + QStringLiteral(" 號門刪除，請重新發卡！"),
                   48);
        else
            ui::MsgBox(controllerAhead(address, e.card), 48);
        return;
    }
    ui::MsgBox(QStringLiteral("卡號 ") + e.card + QStringLiteral(" 已經在") + number(address)
                   + QStringLiteral(" 號門修改成功！"),
               48);
}

// ---- delete ----

bool FrmFK::deleteChecks(const Entered& e)
{
    const QString typed = tcard->text();
    const std::pair<bool, const char*> refusals[] = {
        {Tkh->currentText().isEmpty(), "請輸入卡號"},
        {typed.isEmpty(), "請輸入卡號"},
        {typed.size() != 10, "請按'讀卡'按扭讀入卡號"},
        {!tenDigits(typed), "卡號應為10位整數，如'0000000001'"},
    };
    for (const auto& [refused, text] : refusals)
        if (refused) {
            ui::MsgBox(QString::fromUtf8(text), 48);
            return false;
        }
    // The card only has to be issued at some address; deleteAt quietly skips selected doors where
    // it has no row.
    if (!cardstore::isIssued(app::db, e.card)) {
        ui::MsgBox(QStringLiteral("找不到該卡號對應的門號"), 0);
        return false;
    }
    if (cardNumberRefused(e.card))
        return false;
    if (e.selected.isEmpty()) {
        QApplication::beep();
        ui::MsgBox(QStringLiteral("請選擇從哪個門刪除"), 48);
        return false;
    }
    return true;
}

void FrmFK::cmddel_Click()
{
    if (running)
        return;
    const Entered e = entered();
    if (!checksPass([&] { return deleteChecks(e); }))
        return;
    Run run(*this);
    // The deletion goes door by door in ascending list order. Each door's outcome is reported on
    // its own, and a failure at one door does not stop the others.
    for (int i : e.selected) {
        deleteAt(dooraddr->item(i)->text().toInt(), e);
        if (closeAsked)
            break;
    }
    // The boxes and the window values are reset even when a door failed or a close ended the loop.
    emptyEntryBoxes();
    resetWindowValues();
}

void FrmFK::deleteAt(int address, const Entered& e)
{
    cardstore::IssuedCard stored;
    try {
        jet::Recordset row = app::db.OpenRecordset(QStringLiteral("select * from faka where 地址=")
                                                   + sql::number(qint64(address)) + QStringLiteral(" and 卡號=")
                                                   + sql::text(e.card));
        if (row.Eof())
            return;
        // The stored terms are kept so that the card can be given back to the controller if the
        // database cannot be changed.
        stored = cardstore::fromRow(row);
    } catch (const jet::DbError& error) {
        ui::reportDbFailure(error);
        return;
    }
    // Nothing has changed yet, in the controller or in the database.
    if (!remove(address, e.card)) {
        // Which address, so that the operator knows where to delete again.
        ui::MsgBox(QStringLiteral("通信出錯!\n未能從地址為") + number(address) + QStringLiteral("的門中刪除"), 48);
        return;
    }
    if (jet::storeAtomically(
            app::db, [&] { cardstore::archiveAndRemove(app::db, address, e.card); }, ui::reportDbFailure)) {
        ui::MsgBox(e.physical + QStringLiteral("已從地址為") + number(address) + QStringLiteral("的門中刪除"), 48);
        return;
    }
    // The database still lists the card: the controller gets it back.
    if (add(cardEntry(stored)))
        ui::MsgBox(QStringLiteral("卡號 ") + e.card + QStringLiteral(" 未能從數據庫刪除，已重新加入 ") + number(address)
                       + QStringLiteral(" 號門！"),
                   48);
    else
        ui::MsgBox(databaseAhead(address, e.card), 48);
}
