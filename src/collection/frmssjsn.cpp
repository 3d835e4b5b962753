/*
 * Builds and runs the live lock monitor. A ListView gets one row per lock found in the doors
 * table, a toolbar and four buttons switch its view, and an LCD clock is updated every second.
 * Form_Load fills the rows and the controller list and checks the port, then starts Timer1. Each
 * 100 ms tick asks the next controller for its lock states, and Comm_OnComm takes the reply,
 * updates the lock rows and, when either lock reads open, asks for a swipe and shows its card
 * holder. The busy counter, held through BusyRun in each handler, stops a tick from sending while
 * another exchange is still under way.
 */
#include "frmssjsn.h"

#include "app.h"
#include "exchanges.h"
#include "monitorkit.h"
#include "msgbox.h"
#include "named.h"
#include "recordset.h"

#include <QAction>
#include <QDateTime>
#include <QGridLayout>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QToolBar>

namespace {

// Column captions, widths in twips and a value of usual length each column
// is widened to show; the last column takes what is left.
struct Column {
    const char* caption;
    int twips;
    const char* usual;
};
// The first seven widths are divided by twipsPerPixel, so 1600 twips gives 106 pixels before the
// caption and usual-value check in Form_Load. The last entry's 0 marks it as the column that takes
// the rest.
constexpr Column columns[] = {
    {"通道描述", 1600, "99-1*東門大堂"}, {"門鎖狀態", 700, "?"}, {"卡號", 600, "000000"},
    {"姓名", 800, "歐陽小明"},           {"大廈", 1400, "東座大樓"}, {"職務", 600, "保安員"},
    {"進出狀態", 700, "進門"},           {"進出時間", 0, "2026/12/31 23:59:59"}};
// The run goes from cardColumn 3 to timeColumn 8, so showSwipe's clearing loop covers six texts.
// The lock state text is written separately, at index 2.
enum { cardColumn = 3, nameColumn, departmentColumn, jobColumn, directionColumn, timeColumn };
constexpr int twipsPerPixel = 15;
// This is the wait handed to takeSwipeReply, timed from the moment the swipe request was sent.
constexpr int swipeWaitSeconds = 3;

// Any code other than closed or open, unknownState included, becomes "?".
QString stateText(int state) {
    switch (state) {
    case FrmssjsN::closedState: return QStringLiteral("關");
    case FrmssjsN::openState: return QStringLiteral("開");
    default: return QStringLiteral("?");
    }
}

// This is the inverse of stateText. Any other text, "?" and empty included, maps to unknownState,
// so a decoded lock value outside the two known texts shows as indeterminate.
int stateOf(const QString& text) {
    if (text == QStringLiteral("關"))
        return FrmssjsN::closedState;
    if (text == QStringLiteral("開"))
        return FrmssjsN::openState;
    return FrmssjsN::unknownState;
}

// For example, address 12, lock 1 and description X give "12-1*X". A null description gives just
// "12-1".
QString rowText(const QVariant& address, int lock, const QVariant& description) {
    const QString head = address.toString() + QStringLiteral("-%1").arg(lock);
    return description.isNull() ? head : head + QLatin1Char('*') + description.toString();
}

// A padlock, shut or open, or a grey one with a question mark.
QPixmap padlock(int size, int state) {
    // The pixmap starts transparent so only the drawn lock shows on the list's background.
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 16-unit grid. At size 32 the scale is 2, so every coordinate
    // is doubled.
    g.scale(size / 16.0, size / 16.0);
    const QColor body = state == FrmssjsN::closedState ? QColor(30, 130, 60)
                        : state == FrmssjsN::openState ? QColor(220, 120, 20)
                                                       : QColor(130, 130, 130);
    g.setPen(QPen(body.darker(130), 1.6));
    g.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    // Open raises the shackle by 2 units, and its right leg stops at 6 - 2 = 4, above the body's
    // top at 7.5, which leaves a visible gap. Closed runs both legs down to 8, inside the body.
    const double lift = state == FrmssjsN::openState ? 2 : 0;
    shackle.moveTo(4.5, 8 - lift);
    shackle.lineTo(4.5, 6 - lift);
    // The 7 by 7 box starting at x 4.5 spans the two legs at 4.5 and 11.5. The sweep from 180
    // degrees through -180 draws the top half of the circle, from the left leg over to the right
    // one.
    shackle.arcTo(4.5, 2.5 - lift, 7, 7, 180, -180);
    shackle.lineTo(11.5, state == FrmssjsN::openState ? 6 - lift : 8);
    g.drawPath(shackle);
    g.setPen(body.darker(150));
    g.setBrush(body);
    g.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
    if (state == FrmssjsN::unknownState) {
        g.setPen(Qt::white);
        QFont f = g.font();
        f.setPixelSize(7);
        f.setBold(true);
        g.setFont(f);
        g.drawText(QRectF(2.5, 7.5, 11, 7.5), Qt::AlignCenter, QStringLiteral("?"));
    }
    return p;
}

// Pictures 1 closed, 2 open, 3 indeterminate, each small and large.
QVector<QIcon> lockPictures() {
    // The order closed, open, unknown makes each picture's 1-based index equal to state + 1, which
    // addRow, showState and setPicture rely on.
    QVector<QIcon> pictures;
    for (int state : {FrmssjsN::closedState, FrmssjsN::openState, FrmssjsN::unknownState}) {
        QIcon icon;
        // Each icon carries both a 16 and a 32 pixel image, so the list can take the size that
        // suits its current view.
        icon.addPixmap(padlock(16, state));
        icon.addPixmap(padlock(32, state));
        pictures << icon;
    }
    return pictures;
}

}  // namespace

FrmssjsN::FrmssjsN(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmssjsN"));
    setWindowTitle(QStringLiteral("實時監控門鎖狀態"));
    doorlist = ui::named(new ListView(this), "doorlist");
    doorlist->setPictures(lockPictures());
    Toolbar1 = ui::named(new QToolBar(this), "Toolbar1");
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action stores its key as data, and Toolbar1_ButtonClick matches on that key rather than
    // on the caption.
    for (auto [key, caption] : {std::pair{"ico", "大圖標"}, std::pair{"smallico", "小圖標"}, std::pair{"list", "列表"},
                                std::pair{"detail", "詳細資料"}}) {
        QAction* button = Toolbar1->addAction(QString::fromUtf8(caption));
        button->setData(QString::fromLatin1(key));
        button->setObjectName(QString::fromLatin1(key));
    }
    ico = ui::named(new QPushButton(QStringLiteral("大圖標"), this), "ico");
    smico = ui::named(new QPushButton(QStringLiteral("小圖標"), this), "smico");
    list = ui::named(new QPushButton(QStringLiteral("列表"), this), "list");
    details = ui::named(new QPushButton(QStringLiteral("詳細資料"), this), "details");
    closew = ui::named(new QPushButton(QStringLiteral("關閉"), this), "closew");
    // With auto-default off, no button becomes the dialog's default, so pressing Enter presses
    // none of them.
    for (QPushButton* b : {ico, smico, list, details, closew})
        b->setAutoDefault(false);
    // Eight digits fit the HH:mm:ss text that showClock displays.
    DgTime2 = ui::named(new QLCDNumber(8, this), "DgTime2");
    DgTime2->setSegmentStyle(QLCDNumber::Flat);
    DgTime2->setMinimumSize(140, 32);

    auto* grid = new QGridLayout(this);
    // Two outer columns of the same width keep the clock in the middle.
    grid->addWidget(Toolbar1, 0, 0, Qt::AlignLeft);
    grid->addWidget(DgTime2, 0, 1, Qt::AlignCenter);
    for (int column : {0, 2}) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, Toolbar1->sizeHint().width());
    }
    grid->addWidget(doorlist, 1, 0, 1, 3);
    grid->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ico, smico, list, details})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closew);
    grid->addLayout(buttons, 2, 0, 1, 3);
    resize(792, 540);

    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* button) { Toolbar1_ButtonClick(button->data().toString()); });
    connect(ico, &QPushButton::clicked, this, &FrmssjsN::ico_Click);
    connect(smico, &QPushButton::clicked, this, &FrmssjsN::smico_Click);
    connect(list, &QPushButton::clicked, this, &FrmssjsN::list_Click);
    connect(details, &QPushButton::clicked, this, &FrmssjsN::details_Click);
    connect(closew, &QPushButton::clicked, this, &FrmssjsN::closew_Click);
    connect(&Timer1, &QTimer::timeout, this, &FrmssjsN::Timer1_Timer);
    connect(&Comm, &serial::SerialPort::OnComm, this, &FrmssjsN::Comm_OnComm);
    connect(&clockTick, &QTimer::timeout, this, &FrmssjsN::showClock);
    // The interval is set here, but the timer starts only in Form_Load, after the port has been
    // checked.
    Timer1.setInterval(100);
    // The clock runs from construction, whether or not Form_Load later succeeds.
    clockTick.start(1000);
    showClock();
}

bool FrmssjsN::Form_Load() {
    // Ordering by the address converted to a number keeps, for example, address 9 before address
    // 10.
    jet::Recordset rs = app::db.OpenRecordset(QStringLiteral("select * from doors order by clng(地址)"));
    // With no doors, no columns are added and the loops below run zero times. The port is still
    // checked afterwards.
    if (rs.Eof()) {
        ui::MsgBox(QStringLiteral("請先設置門號地址！"));
    } else {
        int used = 0;
        for (const Column& c : columns) {
            const QString caption = QString::fromUtf8(c.caption);
            // The stated widths, widened where the caption or a usual value would be cut.
            const QFontMetrics text = doorlist->fontMetrics();
            // The margins a header section and a cell keep on both sides; more
            // would push the last column past the list at 800 x 600.
            const int least = qMax(text.horizontalAdvance(caption), text.horizontalAdvance(QString::fromUtf8(c.usual))) + 12;
            // A stated width is the larger of twips / 15 and least. The last column gets the
            // list's width minus the columns already placed, but never less than least.
            const int width = c.twips > 0 ? qMax(c.twips / twipsPerPixel, least) : qMax(doorlist->width() - used, least);
            doorlist->addColumn(caption, width);
            used += width;
        }
    }
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant address = rs.Field(QStringLiteral("地址"));
        // Every address joins the poll, including one whose two locks are both absent.
        controllerList.push_back(address.toInt());
        for (int lock : {1, 2}) {
            // A lock counts as present only when its dtype field is not null.
            if (rs.Field(QStringLiteral("dtype%1").arg(lock)).isNull())
                continue;
            const QString text = rowText(address, lock, rs.Field(QStringLiteral("namedr%1").arg(lock)));
            lockRowTable.push_back(LockRow{text, address.toInt(), lock});
            // Timer1_Timer takes a lock's row as its index in lockRowTable plus one, so this push
            // and addRow must stay in step. Each new row starts with picture 3, indeterminate.
            const int row = doorlist->addRow(text, unknownState + 1);
            doorlist->setText(row, 2, stateText(unknownState));
        }
    }
    rs.Close();
    // Timer1 is not started on a refusal, so the window polls nothing.
    if (const auto refused = controller::refusalFromSettings(Comm)) {
        ui::MsgBox(QStringLiteral("串口沒有打開！") + refused->reason());
        return false;
    }
    pollPosition = 0;
    busy = 0;
    Timer1.start();
    return true;
}

void FrmssjsN::Timer1_Timer() {
    // With no controller there is nothing to ask.
    if (busy || controllerList.empty() || !controller::openFromSettings(Comm))
        return;
    BusyRun run(this, busy);
    // A controller with no lock row leaves both at -1, and showState and readSwipe then write
    // nothing.
    lock1Row = lock2Row = -1;
    const int address = controllerList[pollPosition];
    for (std::size_t k = 0; k < lockRowTable.size(); ++k)
        if (lockRowTable[k].address == address)
            (lockRowTable[k].lock == 1 ? lock1Row : lock2Row) = int(k) + 1;
    polledAddress = address;
    // With three controllers the position runs 0, 1, 2, 0. Each return to 0 tells silentSwipes
    // that a round has ended.
    pollPosition = (pollPosition + 1) % controllerList.size();
    if (pollPosition == 0)
        silentSwipes.roundEnded();
    // No event for what is left of the last reply while the frame goes out.
    Comm.setRThreshold(0);
    emptyBuffers(Comm);
    // The receive threshold is armed only when the send succeeds and the window has not gone
    // meanwhile. Two bytes then raise Comm_OnComm.
    if (controller::sendFrame(Comm, frames::ReadLockStateFrame(address)) && !run.windowGone())
        Comm.setRThreshold(2);
}

void FrmssjsN::Comm_OnComm() {
    BusyRun run(this, busy);
    // Any event other than a receive only empties the buffers and ends.
    if (Comm.CommEvent() != serial::comEvReceive) {
        emptyBuffers(Comm);
        return;
    }
    Comm.setInputLen(0);
    // The whole buffered input is decoded against the address that was polled, because the reply
    // itself is not matched to a controller here.
    const frames::LockState state = frames::decodeLockState(Comm.Input(), polledAddress);
    showState(lock1Row, stateOf(state.lock1));
    showState(lock2Row, stateOf(state.lock2));
    emptyBuffers(Comm);
    // Disarmed until the next tick, so bytes left in the line raise no further events.
    Comm.setRThreshold(0);
    // When neither lock reads open, no swipe is asked for.
    if (stateOf(state.lock1) != openState && stateOf(state.lock2) != openState)
        return;
    readSwipe();
}

void FrmssjsN::readSwipe() {
    // silentSwipes decides whether a controller may be asked now, based on its earlier swipe
    // reads.
    if (!silentSwipes.mayAsk(polledAddress))
        return;
    // Sending and waiting can let events run. The QPointer shows afterwards whether the window
    // still exists.
    QPointer<FrmssjsN> alive(this);
    if (!controller::sendFrame(Comm, frames::ReadSwipeFrame(polledAddress))) {
        if (alive)
            emptyBuffers(Comm);
        return;
    }
    const serial::Stopwatch sent;
    // Nothing more when the window closed the port meanwhile.
    const SwipeReply reply = takeSwipeReply(Comm, polledAddress, QByteArray(), swipeWaitSeconds, sent);
    if (!alive)
        return;
    // Any outcome other than unanswered counts as an answer for silentSwipes.
    silentSwipes.answered(polledAddress, reply.outcome != SwipeReply::unanswered);
    if (reply.outcome != SwipeReply::swipe) {
        // The port is checked first because hiding the window closes it during the wait.
        if (Comm.PortOpen())
            emptyBuffers(Comm);
        return;
    }
    const frames::SwipeRecord& swipe = reply.record;
    // The acknowledgement goes out before the flag is checked, so a record with an unknown flag is
    // still acknowledged but not shown.
    controller::AckSwipe(Comm, polledAddress);
    int row = -1;
    QString direction;
    switch (swipe.flag) {
    case 1: row = lock1Row; direction = QStringLiteral("進門"); break;
    case 2: row = lock1Row; direction = QStringLiteral("出門"); break;
    case 3: row = lock2Row; direction = QStringLiteral("進門"); break;
    case 4: row = lock2Row; direction = QStringLiteral("出門"); break;
    default: return;
    }
    // The row is -1 when the controller has no row for the lock the swipe passed.
    if (row != -1)
        showSwipe(row, swipe.physical, direction);
}

void FrmssjsN::showState(int row, int state) {
    // The picture index is state + 1. When it already matches, the row is left untouched.
    if (row == -1 || doorlist->picture(row) == state + 1)
        return;
    doorlist->setPicture(row, state + 1);
    doorlist->setText(row, 2, stateText(state));
}

void FrmssjsN::showSwipe(int row, const QString& physical, const QString& direction) {
    const std::optional<cardstore::SwipeHolder> holder = swipeHolder(physical);
    if (!holder) {
        // An unknown card blanks the card through time columns, but only if a card is currently
        // shown.
        if (!doorlist->text(row, cardColumn).isEmpty())
            for (int column = cardColumn; column <= timeColumn; ++column)
                doorlist->setText(row, column, QString());
        return;
    }
    // The same card again leaves the row as it is, its time included.
    if (holder->card.toString() == doorlist->text(row, cardColumn))
        return;
    doorlist->setText(row, cardColumn, holder->card.toString());
    doorlist->setText(row, nameColumn, holder->name.toString());
    doorlist->setText(row, departmentColumn, holder->department.toString());
    doorlist->setText(row, jobColumn, holder->job.toString());
    doorlist->setText(row, directionColumn, direction);
    // The time shown is the local clock at display, not a time taken from the record.
    doorlist->setText(row, timeColumn, QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
}

// An unrecognised key does nothing.
void FrmssjsN::Toolbar1_ButtonClick(const QString& key) {
    if (key == QStringLiteral("ico"))
        ico_Click();
    else if (key == QStringLiteral("smallico"))
        smico_Click();
    else if (key == QStringLiteral("list"))
        list_Click();
    else if (key == QStringLiteral("detail"))
        details_Click();
}

void FrmssjsN::ico_Click() { doorlist->setView(ListView::lvwIcon); }
void FrmssjsN::smico_Click() { doorlist->setView(ListView::lvwSmallIcon); }
void FrmssjsN::list_Click() { doorlist->setView(ListView::lvwList); }
void FrmssjsN::details_Click() { doorlist->setView(ListView::lvwReport); }

void FrmssjsN::closew_Click() { close(); }

void FrmssjsN::showClock() { DgTime2->display(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); }

void FrmssjsN::hideEvent(QHideEvent* event) {
    // Minimised, the window goes on watching.
    if (!event->spontaneous())
        Form_Unload();
    QDialog::hideEvent(event);
}

// Also while a handler waits for a swipe: the timers stop first, and the
// closed port ends that wait without the handler touching it again.
void FrmssjsN::Form_Unload() {
    clockTick.stop();
    stopPolling();
}

// Timer1 stops before the port closes, so no tick reopens it in between. The buffers are emptied
// only while the port is open.
void FrmssjsN::stopPolling() {
    Timer1.stop();
    Comm.setRThreshold(0);
    if (Comm.PortOpen()) {
        emptyBuffers(Comm);
        Comm.setPortOpen(false);
    }
}

// The result of openFromSettings is ignored here. This method and stopPolling are the two actions
// the header hands to LineLender.
void FrmssjsN::openLine() { controller::openFromSettings(Comm); }
