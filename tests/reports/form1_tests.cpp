// Backup and restore of the database file, with the shared handle closed
// while the window is open.
#include "app.h"
#include "dbcopy.h"
#include "form1.h"
#include "programfolder.h"
#include "recordset.h"
#include "schemacheck.h"
#include "testsupport.h"
#include "backupfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The test runs twice, once leaving by Command2 and once by Escape. Each time the shared app::db
// handle, and a recordset opened on it beforehand, must be closed while the window shows. They
// must be open again once the window hides, so the fixture's two departments can be counted
// through the handle after the window is destroyed.
TEST_F(Backup, TheSharedHandleIsClosedWhileTheWindowIsOpen)
{
    // Opened before the window so the test also sees recordsets on the shared handle closed, not
    // only the handle itself.
    jet::Recordset before = app::db.OpenRecordset("department", jet::dbOpenTable);
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape);
        {
            Form1 w;
            open(w);
            EXPECT_EQ(w.windowTitle(), "數据備份与恢复");
            EXPECT_FALSE(app::db.isOpen());
            EXPECT_FALSE(before.isOpen());
            // While the window is open it holds the app's collection under its name; after it
            // hides, nothing holds it.
            EXPECT_EQ(app::collectionHolder(), "數據庫備份");
            if (byEscape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                QTest::mouseClick(w.Command2, Qt::LeftButton);
            // Hiding alone must reopen the handle and release the collection; Form1's destructor
            // only runs at the closing brace below.
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(app::db.isOpen());
            EXPECT_FALSE(app::collectionHeld());
        }
        EXPECT_EQ(app::db.OpenRecordset("select count(*) from department").Field(0).toInt(), 2);
    }
    // Neither way of closing raises any message.
    EXPECT_TRUE(dialogs.messages.empty());
}

// The target is the chosen folder, a slash and the typed name with ".mdb" always appended. A name
// that already ends in ".mdb" gets a second one, so "daily.mdb" gives ".../daily.mdb.mdb". At the
// root "/" the slash is not doubled, so the result is "/daily.mdb". Label4 is empty until a name
// is chosen, then shows the same path that targetPath() returns.
TEST_F(Backup, TheTargetIsTheFolderAndTheNameWithMdbAppended)
{
    Form1 w;
    open(w);
    EXPECT_EQ(w.Label4->text(), "");
    const struct {
        QString folder, name, target;
    } cases[] = {
        {backups(), "daily", backups() + "/daily.mdb"},
        {backups(), "daily.mdb", backups() + "/daily.mdb.mdb"},
        {"/", "daily", "/daily.mdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // choose sets Dir1 through its model's index for the folder and retypes Text2 key by key,
        // so the label has to follow typed input as it would for an operator.
        choose(w, c.folder, c.name);
        EXPECT_EQ(w.targetPath(), c.target);
        EXPECT_EQ(w.Label4->text(), c.target);
    }
}

// A backup is taken, the live rows are deleted through a separate handle, and a restore from the
// backup brings back both departments and the swipe row, as seen through the reopened shared
// handle.
TEST_F(Backup, ABackupRestoredGivesBackTheSameRows)
{
    Form1 w;
    open(w);
    choose(w, backups(), "march");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    const QString backup = backups() + "/march.mdb";
    EXPECT_EQ(dbfile::schemaMismatch(backup), "");
    EXPECT_EQ(buildings(backup), (QStringList{"東方廣場第二座", "海景花園"}));
    // Only march.mdb is in the folder: writing the backup leaves no temporary file beside it.
    EXPECT_EQ(leftovers(backups()), QStringList{"march.mdb"});

    {
        // A separate handle is used because the window keeps app::db closed; the braces close it
        // before the restore reads the live file.
        jet::Database d = jet::OpenDatabase(live());
        d.Execute("delete * from department");
        d.Execute("delete * from data");
    }
    dialogs.messages.clear();
    dialogs.chooseFile(backup);
    dialogs.answer(ui::vbYes);
    // The dialogs stub was primed beforehand with the file to pick and the Yes answer, so the
    // click runs the whole restore synchronously.
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].prompt, "此操作會將后備數据庫覆蓋現有數据庫，要繼續嗎？");
    // The style is the sum of the message-box constants for Yes/No buttons (4), the critical icon
    // (16) and the second button as default (256).
    EXPECT_EQ(dialogs.messages[0].style, 4 + 16 + 256);  // stop sign, No the default
    EXPECT_EQ(dialogs.messages[1].prompt, "數据已被恢复！");
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, "恢复數据");
    EXPECT_EQ(dialogs.fileRequests[0].filter, "*.mdb (*.mdb)");
    EXPECT_EQ(dialogs.fileRequests[0].kind, ui::FileDialogKind::Open);
    // Only kestrom.mdb remains in the program folder, with no copy of the replaced file.
    EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});

    // Closing the window is what reopens app::db, so the reads below see the restored file.
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    // The other windows find the restored rows through the shared handle.
    EXPECT_EQ(app::db.OpenRecordset("select count(*) from department").Field(0).toInt(), 2);
    EXPECT_EQ(app::db.OpenRecordset("select 卡號 from data").Field(0).toString(), "000123");
}

// Every name that resolves to the live file is refused, whether by a different case, by the
// program folder itself, by a symlink, or by the name the closing compaction writes to. Each
// refusal is one message: a fixed first line, then a non-empty reason.
TEST_F(Backup, TheLiveFileIsNoBackupTargetUnderAnyName)
{
    ASSERT_TRUE(QFile::link(live(), backups() + "/link.mdb"));
    const QByteArray before = fingerprint(live());
    Form1 w;
    open(w);
    const struct {
        QString folder, name;
    } refused[] = {
        {backups(), "kestrom"},
        {backups(), "KeStRoM"},
        {folder(), "kestrom"},
        {backups(), "link"},  // a link to the live file
        {folder(), "dbs"},    // replaced by the closing compaction
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name.toStdString());
        dialogs.messages.clear();
        choose(w, r.folder, r.name);
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        // section('\n', 0, 0) is the first line only, and section('\n', 1) is everything after it.
        EXPECT_EQ(dialogs.last().section('\n', 0, 0), "請輸入正确的名稱！");
        EXPECT_FALSE(dialogs.last().section('\n', 1).isEmpty()) << "no reason given";
    }
    dialogs.messages.clear();
    choose(w, backups(), "link");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    // For the link, the reason names both the chosen path and the live file it resolves to.
    EXPECT_EQ(dialogs.last(), "請輸入正确的名稱！\n" + backups() + "/link.mdb 就是正在使用的數據庫文件 " + live() + "。");
    // After all the refusals, the live bytes are unchanged, the link is still a link and not a
    // copied file, and no dbs.mdb was written.
    EXPECT_EQ(fingerprint(live()), before);
    EXPECT_TRUE(QFileInfo(backups() + "/link.mdb").isSymLink());
    EXPECT_FALSE(QFile::exists(file("dbs.mdb")));

    dialogs.messages.clear();
    choose(w, backups(), "");
    QTest::mouseClick(w.Command1, Qt::LeftButton);  // no name: nothing happens
    EXPECT_TRUE(dialogs.messages.empty());
}

// An existing backup holding one other department and mode 0640 is overwritten. It ends with the
// live departments, still 0640, and no temporary file is left beside it.
TEST_F(Backup, AnEarlierBackupIsReplacedWholeAndKeepsItsMode)
{
    const QString backup = backups() + "/weekly.mdb";
    ASSERT_TRUE(QFile::copy(live(), backup));
    {
        jet::Database d = jet::OpenDatabase(backup);
        d.Execute("delete * from department");
        d.Execute("insert into department values ('舊的')");
    }
    // chmod is called through POSIX with QFile::encodeName giving the path in the local 8-bit
    // encoding.
    ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0640), 0);
    Form1 w;
    open(w);
    choose(w, backups(), "weekly");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    EXPECT_EQ(buildings(backup), (QStringList{"東方廣場第二座", "海景花園"}));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
    // Only the permission bits are compared; st_mode also carries the file-type bits.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(leftovers(backups()), QStringList{"weekly.mdb"});
}

// Names up to the longest a folder takes are backed up; a longer one is
// refused with the path and the reason.
TEST_F(Backup, ANameTooLongForTheFolderIsNamedWithTheReason)
{
    Form1 w;
    open(w);
    // The name is ASCII, so each character is one byte; 255 bytes is the usual per-name limit of
    // Linux file systems.
    const QString longest = QString(251, QLatin1Char('b'));  // 255 bytes with .mdb
    choose(w, backups(), longest);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    EXPECT_EQ(leftovers(backups()), QStringList{longest + ".mdb"});

    dialogs.messages.clear();
    // At 252 characters plus ".mdb" the name is 256 bytes, one over the limit. The message names
    // the full path and the limit, and the earlier 255-byte backup stays the only file.
    const QString tooLong = longest + "b";
    choose(w, backups(), tooLong);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份失敗，原有的文件保持原樣。\n無法寫入 " + backups() + "/" + tooLong
                                                    + ".mdb：文件名太長，最多 255 個字節。"});
    EXPECT_EQ(leftovers(backups()), QStringList{longest + ".mdb"});
}

TEST_F(Backup, AFailedBackupKeepsTheEarlierOne)
{
    const QString backup = backups() + "/weekly.mdb";
    ASSERT_TRUE(QFile::copy(live(), backup));
    const QByteArray earlier = fingerprint(backup);
    Form1 w;
    open(w);
    // The live file can't be read: its blocks went bad.
    const QString saved = file("saved.mdb");
    // The real live file is moved aside and put back at the end; in its place goes 8192 bytes of
    // one repeated byte, which no database engine reads as a database.
    ASSERT_TRUE(QFile::rename(live(), saved));
    {
        QFile bad(live());
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(8192, '\x5a'));
    }
    choose(w, backups(), "weekly");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().startsWith("數据備份失敗"));
    // The earlier backup keeps its exact bytes and no partial file is left, so the copy must not
    // overwrite the target in place.
    EXPECT_EQ(fingerprint(backup), earlier);
    EXPECT_EQ(leftovers(backups()), QStringList{"weekly.mdb"});
    // Puts the real live file back where the fixture expects it.
    QFile::remove(live());
    ASSERT_TRUE(QFile::rename(saved, live()));
}

// Each bad choice in the restore dialog is refused with one message, a title line and a reason,
// and no question is asked. The live bytes stay the same throughout. A cancelled dialog shows
// nothing, and answering No shows only the question.
TEST_F(Backup, OnlyADatabaseOfThisSystemOtherThanTheLiveFileIsRestored)
{
    ASSERT_TRUE(QDir(folder()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(live(), backups() + "/link.mdb"));
    {
        QFile notes(backups() + "/notes.mdb");
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("門禁系統備份說明\n");
    }
    // ExecuteScript on a new path makes a database whose only table is unrelated to this system.
    jet::ExecuteScript(backups() + "/other.mdb", "create table accounts (id integer, name text);");
    ASSERT_TRUE(QFile::copy(live(), backups() + "/old.mdb"));
    // Dropping one column of people makes the file fail the schema check for that column alone.
    jet::ExecuteScript(backups() + "/old.mdb", "alter table people drop column 照片;");
    const QByteArray before = fingerprint(live());

    Form1 w;
    open(w);
    {
        QFile empty(backups() + "/empty.mdb");
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // A hard link has its own path and is no symlink, so only comparing the file's identity with
    // the live file's can refuse it.
    ASSERT_EQ(::link(QFile::encodeName(live()).constData(), QFile::encodeName(backups() + "/hard.mdb").constData()), 0);
    const QString theLiveFile = " 就是正在使用的數據庫文件 " + live() + "，不能用它自己恢复。";
    const struct {
        QString chosen;
        QString why;  // the reason under 選擇數据庫錯誤！
    } refused[] = {
        {backups() + "/missing.mdb", "找不到文件 " + backups() + "/missing.mdb"},
        {live(), live() + theLiveFile},
        {file("sub/../kestrom.mdb"), file("sub/../kestrom.mdb") + theLiveFile},
        {backups() + "/link.mdb", backups() + "/link.mdb" + theLiveFile},
        {backups() + "/hard.mdb", backups() + "/hard.mdb" + theLiveFile},
        {backups() + "/empty.mdb", backups() + "/empty.mdb 是空文件（0 字節），不是數據庫文件。"},
        {backups() + "/notes.mdb", backups() + "/notes.mdb 不是可讀的數據庫文件"},
        {backups() + "/other.mdb", backups() + "/other.mdb 不是本系統的數據庫文件：其中沒有本系統的任何數據表。"},
        {backups() + "/old.mdb", backups() + "/old.mdb 不是本系統的數據庫，缺少 people.照片"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.chosen.toStdString());
        dialogs.messages.clear();
        dialogs.chooseFile(r.chosen);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{"選擇數据庫錯誤！\n" + r.why});
    }
    EXPECT_EQ(fingerprint(live()), before);

    // Cancelling the dialog, or answering No, leaves it as it is.
    dialogs.messages.clear();
    // Nothing is queued for the dialogs stub, which acts as a cancelled file dialog.
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_TRUE(QFile::copy(live(), backups() + "/good.mdb"));
    dialogs.chooseFile(backups() + "/good.mdb");
    dialogs.answer(ui::vbNo);
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    // Only the question appears; with No, there is no completion message.
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"此操作會將后備數据庫覆蓋現有數据庫，要繼續嗎？"});
    EXPECT_EQ(fingerprint(live()), before);
}

// A backup that a start would refuse is refused before anything is written:
// a page of its swipe records overwritten, or rows that break an index the
// log-in would have to make again.
TEST_F(Backup, OnlyABackupAStartWouldTakeIsRestored)
{
    // damaged gets 200 more swipe rows in one transaction before the first page of data is
    // overwritten. Card numbers are zero-padded to six digits, so i = 7 gives "000007".
    const QString damaged = backups() + "/damaged.mdb";
    ASSERT_TRUE(QFile::copy(live(), damaged));
    {
        jet::Database d = jet::OpenDatabase(damaged);
        jet::Transaction more(d);
        for (int i = 0; i < 200; ++i)
            d.Execute(QStringLiteral("insert into data (卡號,日期,時間,地址,flagIO,flag) values "
                                     "('%1',#2026-03-02#,#08:40:00#,7,'鎖一進',1)")
                          .arg(i, 6, 10, QLatin1Char('0')));
        more.Commit();
    }
    testsupport::damageFirstPage(damaged, "data");
    const QString duplicate = backups() + "/duplicate.mdb";
    ASSERT_TRUE(QFile::copy(live(), duplicate));
    // The primary-key index is dropped so the same faka row can go in twice; making
    // faka_primarykey again would then fail on the duplicate.
    jet::ExecuteScript(duplicate, "drop index faka_primarykey;"
                                  "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);"
                                  "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);");
    const QString good = backups() + "/good.mdb";
    ASSERT_TRUE(QFile::copy(live(), good));
    // good lacks faka_kh and has a third department; it is accepted, and the missing index is made
    // again as part of the restore.
    jet::ExecuteScript(good, "drop index faka_kh; insert into department values ('新大廈');");

    const QByteArray before = fingerprint(live());
    Form1 w;
    open(w);
    const struct {
        QString chosen;
        const char* why;  // what the message names; none for a file that is restored
    } cases[] = {
        {damaged, "已損壞"},
        {duplicate, "faka_primarykey"},
        {good, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const QByteArray chosen = fingerprint(c.chosen);
        dialogs.messages.clear();
        dialogs.chooseFile(c.chosen);
        dialogs.answer(ui::vbYes);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        // The restore only reads the chosen file and never writes into it.
        EXPECT_EQ(fingerprint(c.chosen), chosen);
        // Exactly one entry with the chosen name remains in backups, so no copy or side file of it
        // is left there.
        EXPECT_EQ(leftovers(backups()).filter(QFileInfo(c.chosen).fileName()), QStringList{QFileInfo(c.chosen).fileName()});
        // A refusal is one message. A restore is two: the question, then the completion.
        ASSERT_EQ(dialogs.messages.size(), c.why ? 1u : 2u);
        if (c.why) {
            EXPECT_TRUE(dialogs.last().startsWith("選擇數据庫錯誤！\n" + c.chosen)) << dialogs.last().toStdString();
            EXPECT_TRUE(dialogs.last().contains(QString::fromUtf8(c.why))) << dialogs.last().toStdString();
            EXPECT_EQ(fingerprint(live()), before);
        } else {
            EXPECT_EQ(dialogs.last(), "數据已被恢复！");
        }
    }
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
    // buildings() orders by 部門, so the new department sorts first here.
    EXPECT_EQ(buildings(live()), (QStringList{"新大廈", "東方廣場第二座", "海景花園"}));
    EXPECT_EQ(dbfile::schemaMismatch(live()), "");
    // makeMissingIndexes finds nothing left to make, so the dropped faka_kh was already made again
    // during the restore.
    EXPECT_EQ(dbfile::makeMissingIndexes(live()), "");
}

// A name brought in from another program with a NUL in it, by any kind of
// paste or by a drop: the box holds it without the NUL, and the backup goes
// where the window says.
TEST_F(Backup, ANulPastedOrDroppedIntoTheNameIsDropped)
{
    Form1 w;
    open(w);
    w.activateWindow();
    // QString keeps the NUL as a real character, so the text is five characters long.
    const QString withNul = QStringLiteral("ab") + QChar(0) + QStringLiteral("cd");
    QClipboard* clipboard = QApplication::clipboard();
    const struct {
        const char* how;
        std::function<bool()> bring;  // false where this screen offers no such way
    } ways[] = {
        {"the box's menu",
         [&] {
             clipboard->setText(withNul);
             // A mouse context-menu event at (5,5) in Text2 opens its standard menu, then the test
             // waits for it to become the active popup.
             QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), w.Text2->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(w.Text2, &click);
             QMenu* menu = nullptr;
             EXPECT_TRUE(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
             QAction* paste = nullptr;
             // Picks the action whose text, with the & mnemonic markers removed, begins with
             // "Paste".
             for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                 if (a->text().remove('&').startsWith("Paste"))
                     paste = a;
             EXPECT_NE(paste, nullptr);
             if (paste) {
                 menu->setActiveAction(paste);
                 QTest::keyClick(menu, Qt::Key_Return);
             }
             return true;
         }},
        {"the middle button",
         [&] {
             // Only platforms with a selection clipboard, such as X11, paste on a middle click;
             // elsewhere this way is skipped.
             if (!clipboard->supportsSelection())
                 return false;
             clipboard->setText(withNul, QClipboard::Selection);
             QTest::mouseClick(w.Text2, Qt::MiddleButton);
             return true;
         }},
        {"a drop",
         [&] {
             QMimeData data;
             data.setText(withNul);
             const QPoint at(5, 5);
             // Enter, move and drop are sent in the order a real drag delivers them.
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.Text2, &enter);
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.Text2, &move);
             QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(w.Text2, &drop);
             return true;
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Each way starts from an empty name in backups, so text from the previous way cannot
        // carry over.
        choose(w, backups(), "");
        w.Text2->setFocus();
        if (!way.bring())
            continue;
        // Only the NUL is removed and the other four characters stay; the target label follows the
        // cleaned text.
        EXPECT_EQ(w.Text2->text(), "abcd");
        EXPECT_EQ(w.Label4->text(), backups() + "/abcd.mdb");
    }
    dialogs.messages.clear();
    // One backup after all the ways writes exactly abcd.mdb, the name the label showed.
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    EXPECT_EQ(leftovers(backups()), QStringList{"abcd.mdb"});
}

// -journal, -wal and -shm files of the live database are written after the window opens. After the
// restore none of them is left, and the rows are the backup's.
TEST_F(Backup, ARestoreLeavesNoSideFileOfTheOldFile)
{
    ASSERT_TRUE(QFile::copy(live(), backups() + "/good.mdb"));
    jet::ExecuteScript(backups() + "/good.mdb", "insert into department values ('新大廈');");
    Form1 w;
    open(w);
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        QFile f(live() + side);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x07'));
    }
    dialogs.chooseFile(backups() + "/good.mdb");
    dialogs.answer(ui::vbYes);
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    EXPECT_EQ(dialogs.last(), "數据已被恢复！");
    EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
    EXPECT_EQ(buildings(live()), (QStringList{"新大廈", "東方廣場第二座", "海景花園"}));
}

// Two program folders share one database through a link, and another program
// has it open: a restore writes into the linked file, and only while that
// program is not in the middle of a transaction; either way its work stays.
TEST_F(Backup, ARestoreWritesIntoTheLinkedFileBesideAnotherProgram)
{
    const QString backup = backups() + "/good.mdb";
    ASSERT_TRUE(QFile::copy(live(), backup));
    jet::ExecuteScript(backup, "insert into department values ('新大廈');");
    // The default workspace is closed first so no handle refers to the live path while it is
    // moved. The live path then becomes a symlink to shared/kestrom.mdb, and the shared handle is
    // reopened through it.
    jet::CloseDefaultWorkspace();
    ASSERT_TRUE(QDir(folder()).mkdir("shared"));
    const QString shared = file("shared/kestrom.mdb");
    ASSERT_TRUE(QFile::rename(live(), shared));
    ASSERT_TRUE(QFile::link(shared, live()));
    openSharedDb();
    const struct {
        const char* doing;
        const char* first;
        const char* after;
        bool restored;
    } cases[] = {
        {"a write transaction open", "begin immediate; insert into department values ('之後')", "commit", false},
        {"idle", "select count(*) from department", "insert into department values ('之後')", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doing);
        dialogs.messages.clear();
        Form1 w;
        open(w);
        testsupport::OtherProgram other(shared, c.first);
        // started() returns an empty string when the other program ran its first statement without
        // error.
        ASSERT_EQ(other.started(), QString());
        dialogs.chooseFile(backup);
        dialogs.answer(ui::vbYes);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
        if (c.restored) {
            EXPECT_EQ(dialogs.last(), "數据已被恢复！");
        } else {
            EXPECT_TRUE(dialogs.last().startsWith("數据恢复失敗，數據庫文件 kestrom.mdb 保持原樣。")) << dialogs.last().toStdString();
            EXPECT_TRUE(dialogs.last().contains("另一程序正在使用")) << dialogs.last().toStdString();
        }
        EXPECT_EQ(other.then(c.after), QString());
        QTest::mouseClick(w.Command2, Qt::LeftButton);
        // The restore writes through the link: the live path stays a symlink to the shared file,
        // and neither folder keeps a side file or copy.
        EXPECT_TRUE(QFileInfo(live()).isSymLink());
        EXPECT_EQ(QFileInfo(live()).symLinkTarget(), shared);
        EXPECT_EQ(leftovers(file("shared")), QStringList{"kestrom.mdb"});
        EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
        const QStringList now = buildings(shared);
        EXPECT_EQ(now.contains("新大廈"), c.restored) << now.join(",").toStdString();
        EXPECT_TRUE(now.contains("之後")) << now.join(",").toStdString();
        // Removes the other program's row so the next case starts from the same departments.
        jet::Database(jet::OpenDatabase(shared)).Execute("delete * from department where 部門='之後'");
    }
}

// "\" in the name separates folders, as in every path of the program: the
// backup goes where the window shows it going, and a folder that isn't
// there is named.
TEST_F(Backup, ABackslashInTheNameSeparatesFolders)
{
    ASSERT_TRUE(QDir(backups()).mkdir("sub"));
    Form1 w;
    open(w);
    // "sub\\x" in C++ is the name sub\x, which the label shows as the subfolder path sub/x.mdb.
    choose(w, backups(), "sub\\x");
    EXPECT_EQ(w.Label4->text(), backups() + "/sub/x.mdb");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    EXPECT_EQ(leftovers(backups() + "/sub"), QStringList{"x.mdb"});
    // leftovers lists files only, so the sub folder is not counted; the backup went into it and
    // not beside it.
    EXPECT_EQ(leftovers(backups()), QStringList{});
    EXPECT_EQ(buildings(backups() + "/sub/x.mdb"), (QStringList{"東方廣場第二座", "海景花園"}));

    dialogs.messages.clear();
    // Folder a does not exist: the message names it, and afterwards backups holds only sub, so no
    // folder was created.
    choose(w, backups(), "a\\b");
    EXPECT_EQ(w.Label4->text(), backups() + "/a/b.mdb");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份失敗，原有的文件保持原樣。\n無法寫入 " + backups()
                                                    + "/a/b.mdb：文件夾 " + backups() + "/a 不存在。"});
    EXPECT_EQ(leftovers(backups()), QStringList{});
    EXPECT_EQ(QDir(backups()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"sub"});
}

// A second disk without room for the backup: the message names that disk,
// not the live file's.
TEST_F(Backup, ABackupOntoAFullDiskNamesThatDisk)
{
    // Mounting a file system needs root; without it the test is skipped, not failed.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small disk";
    const QString stick = backups() + "/stick";
    ASSERT_TRUE(QDir().mkdir(stick));
    // A 16 KiB tmpfs is too small for the backup, so writing it runs out of space on that mount
    // only.
    if (::mount("tmpfs", QFile::encodeName(stick).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    const QByteArray before = fingerprint(live());
    {
        Form1 w;
        open(w);
        choose(w, stick, "daily");
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份失敗，原有的文件保持原樣。\n無法寫入 " + stick
                                                        + "/daily.mdb：" + stick + " 所在的磁盤已滿。"});
        // Nothing is left on the full disk.
        EXPECT_EQ(leftovers(stick), QStringList{});
    }
    ::umount2(QFile::encodeName(stick).constData(), MNT_DETACH);
    EXPECT_EQ(fingerprint(live()), before);
}

// However long the name pasted, the window stays within the screen with its
// buttons in sight; the target is shown broken over a few lines.
TEST_F(Backup, ALongNameKeepsTheWindowAndItsButtonsOnTheScreen)
{
    Form1 w;
    open(w);
    const QRect screen = w.screen()->availableGeometry();
    // The name is pasted with Ctrl+V rather than typed, at 72, 251 and 10000 characters.
    for (const int length : {72, 251, 10000}) {  // the longest legal name has 251 characters and .mdb
        SCOPED_TRACE(length);
        w.Text2->clear();
        w.Text2->setFocus();
        QApplication::clipboard()->setText(QString(length, QLatin1Char('n')));
        QTest::keyClick(w.Text2, Qt::Key_V, Qt::ControlModifier);
        // The box keeps every pasted character, so any limit must come from the layout and not
        // from cutting the name.
        ASSERT_EQ(w.Text2->text().size(), length);
        EXPECT_EQ(w.Label4->text(), w.targetPath());
        QApplication::processEvents();
        w.layout()->activate();  // the window grows to what its layout needs
        // The frame is at most 800 pixels wide and no taller than the screen's available height.
        EXPECT_LE(w.frameGeometry().width(), 800);
        EXPECT_LE(w.frameGeometry().height(), screen.height());
        // Each button's rectangle, mapped into the window's coordinates, must lie wholly inside
        // the window.
        for (QPushButton* b : {w.Command1, w.Command3, w.Command2})
            EXPECT_TRUE(w.rect().contains(QRect(b->mapTo(&w, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    }
}

// The live file gone, or a folder in its place: the backup and the restore
// say so in the operator's words.
TEST_F(Backup, AMissingLiveFileIsNamedAsSuch)
{
    ASSERT_TRUE(QFile::copy(live(), backups() + "/good.mdb"));
    const QString saved = file("saved.mdb");
    Form1 w;
    open(w);
    // The file is moved only after the window opened normally, so the backup and the restore meet
    // it missing.
    ASSERT_TRUE(QFile::rename(live(), saved));
    for (const bool folderInItsPlace : {false, true}) {
        SCOPED_TRACE(folderInItsPlace);
        if (folderInItsPlace) {
            // The second pass puts a folder at the live path, which must be named as a folder
            // rather than as a missing file.
            ASSERT_TRUE(QDir().mkdir(live()));
        }
        const QString why = folderInItsPlace ? "找不到數據庫文件 " + live() + "：在它的位置上是一個文件夾。"
                                             : "找不到數據庫文件 " + live() + "。";
        dialogs.messages.clear();
        choose(w, backups(), "daily");
        QTest::mouseClick(w.Command1, Qt::LeftButton);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份失敗，原有的文件保持原樣。\n" + why});
        restore(w, backups() + "/good.mdb");
        // The restore reports the same reason as the backup, under its own title.
        EXPECT_EQ(dialogs.last(), "數据恢复失敗，數據庫文件 kestrom.mdb 保持原樣。\n" + why);
    }
    // Removes the folder and puts the real live file back.
    ASSERT_TRUE(QDir().rmdir(live()));
    ASSERT_TRUE(QFile::rename(saved, live()));
}

}  // namespace
