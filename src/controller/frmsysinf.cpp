/*
 * Shows the system information of each door controller. A tree holds one root node with one child
 * per distinct address in the doors table. Clicking a child, or reaching it by keyboard, reads
 * that address over Comm with ReadSys and readSysInfLine, and the result is listed as eight lines.
 * Each node's state (idle, reading, ok, failed) is both its icon and the icon name stored under
 * pictureRole. Icons come from ImageList1, which the constructor builds. Form_Load opens the port,
 * hideEvent closes it, and collapsing the root clears the list.
 */
#include "frmsysinf.h"

#include "app.h"
#include "exchanges.h"
#include "keys.h"
#include "recordset.h"
#include "pointer.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// keyRole holds each node's key: "Root" for the top node and "Root1", "Root2", and so on for the
// addresses. pictureRole holds the icon name, which pictureOf reads back.
constexpr int keyRole = Qt::UserRole;
constexpr int pictureRole = Qt::UserRole + 1;

// This window's scale: 1 = Monday .. 7 = Sunday.
QString weekdayName(const QString& value) {
    static const QStringList names = {QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                      QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                                      QStringLiteral("Sunday")};
    const QString v = value.trimmed();
    // For example, "3" or " 3 " gives Wednesday. "0", "8", "12" or an empty value are returned
    // unchanged, untrimmed.
    return v.size() == 1 && v[0] >= QLatin1Char('1') && v[0] <= QLatin1Char('7') ? names[v.toInt() - 1] : value;
}

}  // namespace

FrmSysInf::FrmSysInf(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmSysInf"));
    setWindowTitle(QStringLiteral("硬件信息"));
    Label1 = new QLabel(QStringLiteral("地址選擇"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    AdrView = new QTreeWidget(this);
    AdrView->setObjectName(QStringLiteral("AdrView"));
    AdrView->setHeaderHidden(true);
    Label2 = new QLabel(QStringLiteral("系統信息"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    ListView1 = new QListWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // Room for the eight lines of a read, none of them cut off.
    const QFontMetrics lines = ListView1->fontMetrics();
    // The width is a sample record-count line plus 24 pixels. The height is eight rows of font
    // height plus 6 each, for example 8 × (14 + 6) = 160, plus both frames.
    ListView1->setMinimumSize(lines.horizontalAdvance(QStringLiteral(" 打卡記錄數： 65535 ")) + 24,
                              8 * (lines.height() + 6) + 2 * ListView1->frameWidth());
    exitclose = new QPushButton(QStringLiteral("關閉"), this);
    exitclose->setObjectName(QStringLiteral("exitclose"));
    exitclose->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1);
    grid->addWidget(AdrView, 1, 0);
    grid->addWidget(ListView1, 1, 1);
    grid->addWidget(exitclose, 2, 1, Qt::AlignRight);
    // Only column 1 has stretch, so any extra width goes to the list rather than the tree.
    grid->setColumnStretch(1, 2);

    ImageList1 = {
        {QStringLiteral("opened"), ui::drawnIcon(QColor(200, 150, 40), QStringLiteral("-"))},
        {QStringLiteral("closed"), ui::drawnIcon(QColor(200, 150, 40), QStringLiteral("+"))},
        {QStringLiteral("info"), ui::drawnIcon(QColor(40, 100, 200), QStringLiteral("…"))},
        {QStringLiteral("ok"), ui::drawnIcon(QColor(30, 150, 60), QStringLiteral("✓"))},
        {QStringLiteral("info1"), ui::drawnIcon(QColor(120, 120, 120), QStringLiteral("i"))},
        {QStringLiteral("failed"), ui::drawnIcon(QColor(200, 40, 40), QStringLiteral("✗"))},
    };

    connect(exitclose, &QPushButton::clicked, this, &FrmSysInf::close);
    connect(AdrView, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { AdrView_NodeClick(node); });
    // The filter lets keyboard moves start a read, as AdrView_NodeClick does for clicks.
    AdrView->installEventFilter(this);
    connect(AdrView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // Only the root switches between opened and closed; the children keep their state icons.
        if (node == root())
            setPicture(node, QStringLiteral("opened"));
    });
    connect(AdrView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (node != root())
            return;
        setPicture(node, QStringLiteral("closed"));
        // Once collapsed no address is visible, so its last read is cleared.
        ListView1->clear();
    });
    Form_Load();
}

void FrmSysInf::Form_Load() {
    // AdrView_NodeClick ignores the root by this text.
    auto* top = new QTreeWidgetItem(AdrView, QStringList{QStringLiteral("地址")});
    top->setData(0, keyRole, QStringLiteral("Root"));
    setPicture(top, QStringLiteral("closed"));
    jet::Recordset rs = app::db.OpenRecordset(QStringLiteral("select distinct 地址 from doors order by 地址"), jet::dbOpenSnapshot);
    for (int n = 1; !rs.Eof(); rs.MoveNext(), ++n) {
        auto* node = new QTreeWidgetItem(top, QStringList{rs.Field(QStringLiteral("地址")).toString()});
        // Keys are numbered from 1 in ascending address order.
        node->setData(0, keyRole, QStringLiteral("Root%1").arg(n));
        setPicture(node, QStringLiteral("info1"));
    }
    rs.Close();
    // A port that can't be opened now is tried again by each read.
    Comm.setPortOpen(false);
    try {
        controller::configurePort(Comm);
        Comm.setPortOpen(true);
    } catch (const serial::PortError&) {
    }
}

// An address chosen by keyboard is read as a clicked one: moved onto with
// the arrow keys, or the current one with Enter or Space.
bool FrmSysInf::eventFilter(QObject* watched, QEvent* event) {
    if (watched != AdrView || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (ui::isEnter(key) || key->key() == Qt::Key_Space) {
        AdrView_NodeClick(AdrView->currentItem());
        // The key is consumed so the tree does not also act on Enter or Space.
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        QTreeWidgetItem* before = AdrView->currentItem();
        // The tree moves its current item itself; event() is called through QObject because it is
        // protected in QWidget. A key that moves nothing, such as Up on the first row, starts no
        // read.
        static_cast<QObject*>(AdrView)->event(event);
        if (AdrView->currentItem() != before)
            AdrView_NodeClick(AdrView->currentItem());
        return true;
    }
    // Other keys are not consumed and reach the tree as usual.
    default: return false;
    }
}

void FrmSysInf::hideEvent(QHideEvent* event) {
    Comm.setPortOpen(false);
    QDialog::hideEvent(event);
}

// This is the single top-level item made in Form_Load.
QTreeWidgetItem* FrmSysInf::root() const { return AdrView->topLevelItem(0); }

QString FrmSysInf::pictureOf(const QTreeWidgetItem* node) const { return node->data(0, pictureRole).toString(); }

void FrmSysInf::setPicture(QTreeWidgetItem* node, const QString& key) {
    node->setData(0, pictureRole, key);
    node->setIcon(0, ImageList1.value(key));
}

void FrmSysInf::AdrView_NodeClick(QTreeWidgetItem* node) {
    if (!node || node->text(0) == QStringLiteral("地址"))
        return;
    bool ok = false;
    // Text that is not a number, or a number below 1, ends here.
    const int address = node->text(0).toInt(&ok);
    // One read at a time on the port: a click during a read is let go.
    if (!ok || address < 1 || Comm.isBusy())
        return;
    ListView1->setViewMode(QListView::ListMode);
    ListView1->clear();
    // Every address is reset to the idle icon, so only the one being read shows a state.
    for (int i = 0; i < root()->childCount(); ++i)
        setPicture(root()->child(i), QStringLiteral("info1"));
    setPicture(node, QStringLiteral("info"));
    ListView1->addItem(QStringLiteral("正在通信中,請稍后..."));
    if (const auto refused = controller::refusalFromSettings(Comm)) {
        setPicture(node, QStringLiteral("failed"));
        ListView1->clear();
        ListView1->addItem(controller::portNotOpenText(*refused));
        return;
    }
    if (!controller::ReadSys(Comm, address)) {
        setPicture(node, QStringLiteral("failed"));
        ListView1->clear();
        ListView1->addItem(QStringLiteral("通信不通"));
        return;
    }
    const auto values = controller::readSysInfLine();
    // With no values, the waiting line and the reading icon stay as they are.
    if (!values)
        return;
    const QStringList& v = *values;
    setPicture(node, QStringLiteral("ok"));
    ListView1->clear();
    // This indexes v[0] to v[6], so the line read must hold seven values; v[5] is shown as a
    // weekday name.
    ListView1->addItems({
        QStringLiteral(" 地址：  ") + QString::number(address),
        QStringLiteral(" 打卡記錄數：") + v[0],
        QStringLiteral(" 鎖一延時：") + v[1],
        QStringLiteral(" 鎖二延時：") + v[2],
        QStringLiteral(" 日    期：") + v[3],
        QStringLiteral(" 時    間：") + v[4],
        QStringLiteral(" 星    期：") + weekdayName(v[5]),
        QStringLiteral(" 版 本 號：") + v[6],
    });
}
