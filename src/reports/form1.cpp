/*
 * Lets the operator back up the live database under a folder and name of their choosing, and
 * restore it from a chosen file. The drive combo, folder tree and name field each rebuild the
 * target path shown in the eliding label, and targetRefusal checks it before Command1 compacts the
 * live file there on a worker thread. Command3 copies and checks the chosen file on a worker, asks
 * for confirmation, then writes that checked copy over the live file. Form_Load must run before
 * use: it sets hold, and reopenShared, called from done and the destructor, reopens app::db once
 * and clears hold.
 */
#include "form1.h"

#include "dbcopy.h"
#include "msgbox.h"
#include "named.h"
#include "programfolder.h"
#include "schemacheck.h"
#include "working.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

// The roots a backup can go to: the system's own and the disks mounted
// for the operator (a memory stick, a second disk).
QStringList drives()
{
    // The system root always comes first, so driveOf has a fallback and the combo is never empty.
    QStringList roots{QStringLiteral("/")};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        const QString root = v.rootPath();
        // Only mounts under these prefixes count: /media/usb is listed, /boot/efi is not.
        const bool operators = root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/mnt/"))
                               || root.startsWith(QLatin1String("/run/media/"));
        if (v.isValid() && v.isReady() && operators && !roots.contains(root))
            roots << root;
    }
    return roots;
}

// Picks the longest listed root containing the folder, matching whole path components: with roots
// / and /media/usb, /media/usb/a gives /media/usb but /media/usbx gives /.
QString driveOf(const QString& folder, const QStringList& roots)
{
    QString best = QStringLiteral("/");
    for (const QString& r : roots)
        if ((folder == r || folder.startsWith(r + QLatin1Char('/'))) && r.size() > best.size())
            best = r;
    return best;
}

// The target path, broken anywhere into at most three lines, its middle
// left out when longer: however long the name, the window keeps its size
// and its buttons in sight.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool hasHeightForWidth() const override { return true; }
    // The wrapped text's height, clamped between one and maxLines lines, plus the margins; the
    // measuring width is kept at least one pixel.
    int heightForWidth(int width) const override
    {
        const int room = width - contentsMargins().left() - contentsMargins().right();
        const int needed = fontMetrics().boundingRect(QRect(0, 0, std::max(room, 1), 1 << 20), wrapping, text()).height();
        return std::clamp(needed, fontMetrics().lineSpacing(), maxLines * fontMetrics().lineSpacing())
               + contentsMargins().top() + contentsMargins().bottom();
    }
    // At width zero every character breaks onto its own line, so a path longer than maxLines
    // characters asks for the full three lines.
    QSize minimumSizeHint() const override { return {fontMetrics().averageCharWidth() * 10, heightForWidth(0)}; }
    QSize sizeHint() const override
    {
        const int width = fontMetrics().averageCharWidth() * 50;
        return {width, heightForWidth(width)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect room = contentsRect();
        // Elided to a little less than the lines hold: breaks fall between characters.
        const int length = maxLines * room.width() - 2 * maxLines * fontMetrics().maxWidth();
        QPainter painter(this);
        painter.drawText(room, wrapping | Qt::AlignLeft | Qt::AlignTop,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(length, room.width())));
    }

private:
    static constexpr int wrapping = Qt::TextWrapAnywhere;
    static constexpr int maxLines = 3;
};

}  // namespace

// The tree and combo are set to the current folder before the signals are connected, so no change
// handler runs during setup and the target stays empty.
Form1::Form1(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("數据備份与恢复"));
    Frame1 = ui::named(new QGroupBox(QStringLiteral("數据備份選擇"), this), "Frame1");
    Drive1 = ui::named(new QComboBox(Frame1), "Drive1");
    Dir1 = ui::named(new QTreeView(Frame1), "Dir1");
    Dir1Model = new QFileSystemModel(this);
    // Folders only, without . and .., since only a folder is chosen here.
    Dir1Model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    Dir1->setModel(Dir1Model);
    for (int c = 1; c < Dir1Model->columnCount(); ++c)
        Dir1->hideColumn(c);
    Dir1->header()->hide();
    Dir1->setMinimumHeight(180);
    Text2 = ui::named(new QLineEdit(Frame1), "Text2");
    Label4 = ui::named(new PathLabel(Frame1), "Label4");
    Command1 = ui::named(new QPushButton(QStringLiteral("數据備份"), this), "Command1");
    Command3 = ui::named(new QPushButton(QStringLiteral("數据恢复"), this), "Command3");
    Command2 = ui::named(new QPushButton(QStringLiteral("退  出"), this), "Command2");
    // No button becomes the default, so Enter in the name field starts neither a backup nor a
    // restore.
    for (QPushButton* b : {Command1, Command3, Command2})
        b->setAutoDefault(false);

    auto* frame = new QGridLayout(Frame1);
    frame->addWidget(new QLabel(QStringLiteral("選擇驅動器名:"), Frame1), 0, 0);
    frame->addWidget(Drive1, 0, 1);
    frame->addWidget(new QLabel(QStringLiteral("選擇目標路徑:"), Frame1), 1, 0, Qt::AlignTop);
    frame->addWidget(Dir1, 1, 1);
    frame->addWidget(new QLabel(QStringLiteral("輸入目標文件名:"), Frame1), 2, 0);
    frame->addWidget(Text2, 2, 1);
    frame->addWidget(Label4, 3, 0, 1, 2);
    frame->setRowStretch(1, 1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Frame1, 0, 0, 1, 3);
    grid->addWidget(Command1, 1, 0);
    grid->addWidget(Command3, 1, 1);
    grid->addWidget(Command2, 1, 2);

    // The lists start at the current drive and folder, the target empty.
    const QStringList roots = drives();
    Drive1->addItems(roots);
    const QString here = QDir::currentPath();
    shownDrive = driveOf(here, roots);
    // driveOf returns / at worst, which is always listed, so the index is never -1.
    Drive1->setCurrentIndex(int(roots.indexOf(shownDrive)));
    showFolder(here);

    // The folders are read in the background and shown a little later:
    // the chosen one is brought into sight once they have settled.
    auto* settled = new QTimer(this);
    settled->setSingleShot(true);
    settled->setInterval(200);
    connect(settled, &QTimer::timeout, this, [this] { Dir1->scrollTo(Dir1->currentIndex()); });
    // Each loaded folder restarts the single-shot timer, so the scroll comes 200 ms after the last
    // one.
    connect(Dir1Model, &QFileSystemModel::directoryLoaded, settled, qOverload<>(&QTimer::start));
    connect(Drive1, &QComboBox::currentIndexChanged, this, &Form1::Drive1_Change);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &Form1::Dir1_Change);
    connect(Text2, &QLineEdit::textChanged, this, &Form1::Text2_Change);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
}

// Also covers a dialog destroyed without done; a second reopenShared does nothing, since hold is
// already reset.
Form1::~Form1() { reopenShared(); }

// Sets hold, closes the default workspace and records which file is live, for the refusals, the
// backup and the restore.
bool Form1::Form_Load()
{
    hold.emplace(QStringLiteral("數據庫備份"));
    jet::CloseDefaultWorkspace();
    live = app::databaseFile();
    return true;
}

void Form1::showFolder(const QString& folder)
{
    Dir1Model->setRootPath(shownDrive);
    Dir1->setRootIndex(Dir1Model->index(shownDrive));
    const QModelIndex at = Dir1Model->index(folder);
    // Every ancestor is expanded so the folder is in sight; a folder outside the shown drive gives
    // an invalid index and no current item.
    for (QModelIndex up = at.parent(); up.isValid(); up = up.parent())
        Dir1->expand(up);
    Dir1->setCurrentIndex(at);
    Dir1->scrollTo(at);
}

QString Form1::Dir1Path() const
{
    const QModelIndex at = Dir1->currentIndex();
    return at.isValid() ? Dir1Model->filePath(at) : shownDrive;
}

void Form1::Drive1_Change()
{
    const QString drive = Drive1->currentText();
    // An unreadable drive is refused and the combo quietly set back to the shown drive, blocked so
    // this handler does not run again.
    if (!QDir(drive).isReadable()) {
        ui::MsgBox(QStringLiteral("驅動器 %1 無法讀取！").arg(drive));
        const QSignalBlocker quiet(Drive1);
        Drive1->setCurrentIndex(Drive1->findText(shownDrive));
        return;
    }
    shownDrive = drive;
    showFolder(drive);
}

// A folder change rebuilds the target just as a name change does.
void Form1::Dir1_Change() { Text2_Change(); }

void Form1::Text2_Change()
{
    QString folder = Dir1Path();
    // The root / stays / rather than becoming //.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // A backslash separates folders, as everywhere in the program's paths.
    target = folder + QString(Text2->text()).replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral(".mdb");
    // E.g. folder /media/usb and name a\b give /media/usb/a/b.mdb.
    Label4->setText(target);
}

// The live file under any name, and any file called kestrom.mdb, are not
// backup targets; nor is the program folder's dbs.mdb, which the closing
// compaction deletes. Why, when refused.
QString Form1::targetRefusal() const
{
    const QFileInfo t(target);
    if (dbfile::sameFile(target, live))
        return QStringLiteral("%1 就是正在使用的數據庫文件 %2。").arg(target, live);
    if (target.toLower().endsWith(QLatin1String("kestrom.mdb")))
        return QStringLiteral("備份不能以 kestrom.mdb 結尾：那是數據庫文件的名稱。");
    // Only dbs.mdb in the program folder itself is refused; the same name elsewhere is allowed.
    if (t.fileName().toLower() == QLatin1String("dbs.mdb") && dbfile::sameFile(t.absolutePath(), platform::programFolder()))
        return QStringLiteral("%1 會在關閉主窗口時被刪除。").arg(target);
    return QString();
}

void Form1::Command1_Click()
{
    if (Text2->text().isEmpty())
        return;
    if (const QString why = targetRefusal(); !why.isEmpty()) {
        ui::MsgBox(QStringLiteral("請輸入正确的名稱！\n") + why);
        return;
    }
    // The predicate handed to compactOver turns false once 取消 is pressed.
    tellWhenDone(QStringLiteral("正在備份數據庫，請稍候…"),
                 [&](ui::WorkSteps& steps) {
                     return dbfile::compactOver(live, target, [&steps] { return !steps.stopAsked(); });
                 },
                 QStringLiteral("數据備份失敗，原有的文件保持原樣。"), QStringLiteral("數据備份完畢！"),
                 ui::Stoppable::Yes);
}

void Form1::Command3_Click()
{
    const QString chosen =
        ui::FileDialog({ui::FileDialogKind::Open, QStringLiteral("恢复數据"), QString(), QStringLiteral("*.mdb (*.mdb)")});
    if (chosen.isEmpty())
        return;
    const QString failed = QStringLiteral("數据恢复失敗，數據庫文件 kestrom.mdb 保持原樣。");
    if (!QFile::exists(chosen)) {
        ui::MsgBox(QStringLiteral("選擇數据庫錯誤！\n找不到文件 %1").arg(chosen));
        return;
    }
    if (dbfile::sameFile(chosen, live)) {
        ui::MsgBox(QStringLiteral("選擇數据庫錯誤！\n%1 就是正在使用的數據庫文件 %2，不能用它自己恢复。").arg(chosen, live));
        return;
    }
    // Checked and restored from one private copy: the chosen file is only
    // read, and what is restored is what was checked.
    std::optional<dbfile::TakenBackup> taken;
    dbfile::Verdict verdict;
    // The file is copied and every page of it read; stopped, nothing is done.
    bool stopped = false;
    ui::runWorking(
        QStringLiteral("正在檢查所選的數據庫，請稍候…"),
        [&](ui::WorkSteps& steps) {
            const auto goOn = [&steps] { return !steps.stopAsked(); };
            // The copy is made first and its failure text becomes notChecked; the check runs only
            // on a fit verdict with no stop asked, on the copy's path while naming the chosen
            // file.
            taken.emplace(chosen, live, goOn);
            verdict.notChecked = taken->failure();
            if (verdict.fit() && goOn())
                verdict = dbfile::unfitForStart(taken->path(), chosen, goOn);
            // A stop asked at any point, even after the check finished, drops the whole restore
            // without a message.
            stopped = steps.stopAsked();
        },
        {.stoppable = ui::Stoppable::Yes});
    if (stopped)
        return;
    // A failed copy or check is told first, then a refusal; only a fit file reaches the question.
    if (!verdict.notChecked.isEmpty()) {
        ui::MsgBox(failed + QLatin1Char('\n') + verdict.notChecked, 48);
        return;
    }
    if (!verdict.refused.isEmpty()) {
        ui::MsgBox(QStringLiteral("選擇數据庫錯誤！\n") + verdict.refused);
        return;
    }
    if (ui::MsgBox(QStringLiteral("此操作會將后備數据庫覆蓋現有數据庫，要繼續嗎？"), 4 + 16 + 256) != ui::vbYes)
        return;
    // Writes the checked private copy, not the chosen file, over the live file, passing its
    // progress to steps.at so the notice shows a bar.
    tellWhenDone(QStringLiteral("正在恢复數據庫，請稍候…"),
                 [&](ui::WorkSteps& steps) {
                     return dbfile::writeInto(taken->path(), live, [&](long long done, long long total) {
                         steps.at(done, total);
                     });
                 },
                 failed, QStringLiteral("數据已被恢复！"));
}

// The message of success only once the new file is complete in its place.
void Form1::tellWhenDone(const QString& doing, const std::function<QString(ui::WorkSteps&)>& work,
                         const QString& failed, const QString& done, ui::Stoppable stoppable)
{
    QString failure;
    bool stopped = false;
    // runWorking returns only once the work has ended, so failure and stopped are final when read
    // below.
    ui::runWorking(
        doing,
        [&](ui::WorkSteps& steps) {
            failure = work(steps);
            stopped = steps.stopAsked();
        },
        {.stoppable = stoppable});
    if (stopped)
        return;  // as the operator asked: nothing done, nothing to tell
    if (failure.isEmpty())
        ui::MsgBox(done);
    else
        ui::MsgBox(failed + QLatin1Char('\n') + failure, 48);
}

void Form1::Command2_Click() { close(); }

// Closing by Command2 or Esc ends here too, so the shared handle is reopened before the dialog
// ends.
void Form1::done(int result)
{
    reopenShared();
    QDialog::done(result);
}

// The handle as the log-in opened it, now on whatever file is live.
void Form1::reopenShared()
{
    // Nothing to reopen before Form_Load, or after a first reopen.
    if (!hold)
        return;
    try {
        // A failure is told once; hold is released either way, so the message is never repeated.
        app::db = jet::OpenDatabase(QString(), false, false, app::connstr);
    } catch (const jet::DbError& e) {
        ui::MsgBox(QStringLiteral("無法打開數據庫文件 %1\n%2").arg(live, e.message()), 16);
    }
    hold.reset();
}
