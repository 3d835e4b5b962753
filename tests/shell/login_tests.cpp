// Log-in: the check of name and password, and the rights it switches on.
#include "app.h"
#include "login.h"
#include "menu.h"
#include "program.h"
#include "rights.h"
#include "sqlvalue.h"
#include "testsupport.h"
#include "workwatch.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::ProgramFolderTest;

namespace {

class Login : public ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Form_Load must succeed here, since the insert below needs the database it opens.
        window = new login();
        ASSERT_TRUE(window->Form_Load());
        // A schedule, so the main window's load has nothing to say.
        app::db.Execute("insert into cjtype values (0, '0')");
    }
    void TearDown() override
    {
        // window is a QPointer, so data() is null when a test has already deleted the window, and
        // deleting null does nothing.
        delete window.data();
        ProgramFolderTest::TearDown();
    }
    // Fills both boxes and calls checkuser directly, with no clicks; a success is read as
    // app::loginok equal to 1 afterwards.
    bool logIn(const QString& name, const QString& password)
    {
        window->Tuser->setText(name);
        window->tpasswd->setText(password);
        window->checkuser();
        return app::loginok == 1;
    }
    // The caller gives the rest of the column list, the closing parenthesis and the values: ")
    // values ('none','pw')" makes "insert into user (sysname,syspword) values ('none','pw')".
    void addOperator(const QString& values) { app::db.Execute("insert into user (sysname,syspword" + values); }

    QPointer<login> window;
};

TEST_F(Login, NameAndPasswordMatchTrimmedAndWithoutRegardToCase)
{
    // Spaces around either text are trimmed and case is ignored; texts with quotes and SQL comment
    // marks must match only as plain text, never as part of the query, and so are refused.
    const struct {
        const char* name;
        const char* password;
        bool ok;
    } cases[] = {
        {"  brivel ", " brivel  ", true}, {"BRIVEL", "Brivel", true},  {"brivel", "wrong", false},
        {"", "", false},                  {"' or 'a'='a", "' or 'a'='a", false},
        {"brivel' --", "x", false},       {"brivel", "' or ''='", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // loginok and the messages are reset for each case, so a success left by an earlier case
        // cannot pass a later one.
        app::loginok = 0;
        dialogs.messages.clear();
        EXPECT_EQ(logIn(c.name, c.password), c.ok);
        if (!c.ok) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.last(), "用戶名或口令有錯,請重輸");
            EXPECT_EQ(dialogs.messages[0].style, 48);
            EXPECT_EQ(window->Tuser->text(), QString(c.name));  // both boxes keep their text
        } else {
            EXPECT_EQ(app::curuser, "brivel");  // as stored, not as typed
            EXPECT_TRUE(dialogs.messages.empty());
        }
    }
}

TEST_F(Login, RightsSwitchTheirMenuEntries)
{
    // mix holds r0 and r12, while r3 is null; none of its other rights are given.
    addOperator(",r0,r3,r12) values ('mix','pw',true,null,true)");
    // none has only a name and a password; its r5 is then set null as well, and must still leave
    // that entry off.
    addOperator(") values ('none','pw')");
    app::db.Execute("update user set r5=null where sysname='none'");

    ASSERT_TRUE(logIn("mix", "pw"));
    menu* m = menu::instance();
    // Entry n is looked up through rights::entryOf; only rights 0 and 12 switch theirs on, since
    // r3 is null.
    for (int n = 0; n < 25; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(m->isEntryEnabled(rights::entryOf[n]), n == 0 || n == 12);  // a null right is not held
    }
    EXPECT_EQ(app::curuser, "mix");

    // Logging in again as another operator must switch off the entries mix had switched on.
    ASSERT_TRUE(logIn("none", "pw"));
    for (int n = 0; n < 25; ++n)
        EXPECT_FALSE(m->isEntryEnabled(rights::entryOf[n]));
    for (int id : {11, 12, 14, 37})
        EXPECT_TRUE(m->isEntryEnabled(id)) << id;  // governed by no right
    EXPECT_FALSE(m->isEntryEnabled(24));
}

TEST_F(Login, EnterMovesOnAndLogsInAtTheButton)
{
    window->show();
    window->activateWindow();
    window->Tuser->setFocus();
    window->Tuser->setText("brivel");
    // Return in the name box moves the focus to the password box, and in the password box to the
    // button; only Return on the button logs in.
    QTest::keyClick(window->Tuser, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->tpasswd);
    window->tpasswd->setText("brivel");
    QTest::keyClick(window->tpasswd, Qt::Key_Return);
    EXPECT_EQ(window->focusWidget(), window->Cmdok);
    QTest::keyClick(window->Cmdok, Qt::Key_Return);
    EXPECT_EQ(app::loginok, 1);
    // After a log-in, the main menu window is shown.
    EXPECT_TRUE(menu::instance()->isVisible());
}

TEST_F(Login, EscOnTheButtonEndsTheProgram)
{
    bool ended = false;
    // The handler records that the program ended; ProgramEnded may come out of the key press, so
    // it is caught to let the checks run.
    platform::setEndProgramHandler([&] { ended = true; });
    window->show();
    window->Cmdok->setFocus();
    try {
        QTest::keyClick(window->Cmdok, Qt::Key_Escape);
    } catch (const platform::ProgramEnded&) {
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(app::loginok, 0);
    // The handler is cleared, so no later test calls a lambda that refers to this test's local.
    platform::setEndProgramHandler({});
}

TEST_F(Login, ADatabaseThatCantBeOpenedIsNamedInTheMessage)
{
    // The shared connection is closed first, so the file can be removed and each new login window
    // opens it itself.
    jet::CloseDefaultWorkspace();
    QFile::remove(file("kestrom.mdb"));
    login other;
    // A missing file: Form_Load fails, with one message that names the file.
    EXPECT_FALSE(other.Form_Load());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("kestrom.mdb"));
    EXPECT_TRUE(dialogs.last().contains("無法打開數據庫文件"));

    QFile junk(file("kestrom.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // More than a page of text: the file exists and has bytes but is no database, and it must also
    // be refused, with a second message.
    junk.write("this is no database file at all, just some text that fills a page" + QByteArray(2000, '.'));
    junk.close();
    login damaged;
    EXPECT_FALSE(damaged.Form_Load());
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(Login, AFileWithoutTheInstalledTablesOrColumnsIsRefusedAtOpen)
{
    delete window.data();
    jet::CloseDefaultWorkspace();
    // A column gone from user, and then a file of no bytes at all.
    rawSql("alter table user drop column r5");
    login lacking;
    EXPECT_FALSE(lacking.Form_Load());
    // A refused file is not left open.
    EXPECT_FALSE(app::db.isOpen());
    ASSERT_EQ(dialogs.texts(), std::vector<QString>({"無法打開數據庫文件 " + file("kestrom.mdb") + "\n"
                                                     + file("kestrom.mdb") + " 不是本系統的數據庫，缺少 user.r5\n\n程序將退出。"}));
    EXPECT_EQ(dialogs.messages[0].style, 16);

    // Cut to 0 bytes, the file gets its own message, which tells the size instead of a missing
    // column.
    QFile::resize(file("kestrom.mdb"), 0);
    login empty;
    EXPECT_FALSE(empty.Form_Load());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.last(), "無法打開數據庫文件 " + file("kestrom.mdb") + "\n" + file("kestrom.mdb")
                                  + " 是空文件（0 字節），不是數據庫文件。\n\n程序將退出。");
}

// A database the program's user may not write, because of the file or of
// the folder where each write makes its journal: the log-in says so, and
// why, before the first store would fail. An older site's file that lacks
// an index is let in the same way: the index is made at a later log-in that
// may write.
TEST_F(Login, ADatabaseThatCantBeWrittenIsToldAtLogIn)
{
    // Root passes permission checks, so a refusal appears only when the open runs as another user;
    // the child below switches to one.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to log in as an account the file is closed to";
    delete window.data();
    jet::CloseDefaultWorkspace();
    const QByteArray live = QFile::encodeName(file("kestrom.mdb"));
    const QByteArray here = QFile::encodeName(folder());
    // Each case gives what is closed, the modes of file and folder, the start of the text shown
    // (empty when nothing is expected), and whether an index is dropped first.
    const struct {
        const char* closed;
        mode_t file, folder;
        QString says;
        bool lacksIndex = false;
    } cases[] = {
        {"the file", 0444, 0777, "數據庫文件 " + file("kestrom.mdb") + " 不能寫入：本程序的用戶沒有寫這個文件的權限。"},
        {"the folder", 0666, 0555, "數據庫文件 " + file("kestrom.mdb") + " 不能寫入：本程序的用戶不能在文件夾 " + folder()},
        {"the file, lacking an index", 0444, 0777,
         "數據庫文件 " + file("kestrom.mdb") + " 不能寫入：本程序的用戶沒有寫這個文件的權限。\n程序可以查看數據，但不能保存任何改動。",
         true},
        {"nothing", 0666, 0777, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closed);
        // Only the third case drops the index; the fourth, which may write, must make it again,
        // and the check after the loop shows it did.
        if (c.lacksIndex)
            rawSql("drop index people_name");
        ASSERT_EQ(::chmod(live.constData(), c.file), 0);
        ASSERT_EQ(::chmod(here.constData(), c.folder), 0);
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        // The fork keeps the change of identity in the child, so the test process stays root for
        // the next case.
        const pid_t child = fork();
        if (child == 0) {
            ::close(told[0]);
            // Groups are dropped and the gid set before the uid, since after setuid the process
            // could no longer change them; a failure exits with 2 so it shows in the status.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            // Messages shown in the child never reach this process's record, so each prompt is
            // written to the pipe as one line and answered OK so the load goes on.
            ui::setMessageHandler([&](const ui::MessageCall& call) {
                const QByteArray line = call.prompt.toUtf8() + '\n';
                if (::write(told[1], line.constData(), size_t(line.size())) < 0)
                    _exit(3);
                return int(ui::vbOK);
            });
            login nobodys;
            // Form_Load's result becomes the status; every case expects 0, a log-in that loads
            // even though it may not write.
            _exit(nobodys.Form_Load() ? 0 : 1);
        }
        ::close(told[1]);
        QByteArray shown;
        char buffer[4096];
        // Reads to end of file, since the messages may arrive in several writes.
        for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
            shown.append(buffer, n);
        ::close(told[0]);
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const QString text = QString::fromUtf8(shown);
        if (c.says.isEmpty())
            EXPECT_EQ(text, "");
        else
            EXPECT_TRUE(text.startsWith(c.says)) << text.toStdString();
    }
    ASSERT_EQ(::chmod(here.constData(), 0700), 0);
    // The index dropped in the third case was made again by the fourth log-in, whose user may
    // write.
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name='people_name'").toInt(), 1);
}

// The NUL of a name pasted from elsewhere never reaches the box.
TEST_F(Login, APastedNameWithANulCharacterLogsInAsTheNameShown)
{
    window->show();
    window->activateWindow();
    // The clipboard text has a NUL between "bri" and "vel".
    QApplication::clipboard()->setText(QStringLiteral("bri") + QChar(0) + QStringLiteral("vel"));
    window->Tuser->setFocus();
    QTest::keySequence(window->Tuser, QKeySequence::Paste);
    // The box holds the name without the NUL, and that name is the one logged in.
    EXPECT_EQ(window->Tuser->text(), "brivel");
    QTest::keyClicks(window->tpasswd, "brivel");
    QTest::mouseClick(window->Cmdok, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    EXPECT_EQ(app::loginok, 1);
}

TEST_F(Login, AFileLockedByAnotherProgramIsToldAndTheLogInWaitsForAnotherTry)
{
    // The child opens the file with a SQLite connection of its own and calls ready only once its
    // exclusive transaction holds the lock, so the click below meets a locked file.
    testsupport::ChildProcess holder([&](const testsupport::ChildProcess::Ready& ready) {
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(file("kestrom.mdb")).constData(), &raw);
        sqlite3_exec(raw, "begin exclusive", nullptr, nullptr, nullptr);
        ready();
    });
    window->show();
    QTest::keyClicks(window->Tuser, "brivel");
    QTest::keyClicks(window->tpasswd, "brivel");
    QTest::mouseClick(window->Cmdok, Qt::LeftButton);  // waits out the engine's busy time
    // Killing the holder lets go of its lock, so the second click can log in.
    holder.kill();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("數據庫文件正被另一程序使用，請稍後再試。")) << dialogs.last().toStdString();
    EXPECT_EQ(app::loginok, 0);
    // The window stays open for another try.
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(window->Cmdok, Qt::LeftButton);
    EXPECT_EQ(app::loginok, 1);
}

// The windows seek on the system's own indexes: one that is gone from the
// file is made again at the log-in, from the installed schema.
TEST_F(Login, AMissingIndexIsMadeAgainAtLogIn)
{
    delete window.data();
    jet::CloseDefaultWorkspace();
    // Indexes the windows seek on, dropped before a new login window opens the file.
    const char* const dropped[] = {"faka_primarykey", "people_primarykey", "user_sysname", "datakq_Primarykey"};
    for (const char* index : dropped)
        rawSql(QStringLiteral("drop index %1").arg(QLatin1String(index)).toUtf8().constData());
    login again;
    ASSERT_TRUE(again.Form_Load());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    for (const char* index : dropped) {
        SCOPED_TRACE(index);
        // Each index must exist again under its own name.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from sqlite_master where type='index' and name='%1'")
                             .arg(QLatin1String(index)))
                      .toInt(),
                  1);
    }
    // Made as installed: still one row per address and card.
    app::db.Execute("insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values ('3','000123','0001234567',1,1)");
    // The same address and card a second time must fail, showing that faka_primarykey was made
    // unique, as installed.
    EXPECT_THROW(
        app::db.Execute("insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values ('3','000123','0001234567',1,1)"),
        jet::DbError);
}

// Making the swipe records' indexes again takes a while on a grown table:
// the operator sees what is being done before the log-in window comes.
TEST_F(Login, AnIndexBeingMadeAgainIsShownAndNothingElseIs)
{
    // One transaction for all 5000 rows instead of a commit for each.
    app::db.BeginTrans();
    // For row i: card i mod 300 padded to six digits, address 1 + i mod 8, one day per 200 rows,
    // and 97 seconds per step within them; i = 450 gives card 000150, address 3, 2026-01-03 and
    // 07:00 + 50·97 s = 08:20:50.
    for (int i = 0; i < 5000; ++i)
        app::db.Execute(QStringLiteral("insert into data (卡號,地址,日期,時間,flag) values (%1,%2,%3,%4,1)")
                            .arg(sql::text(QStringLiteral("%1").arg(i % 300, 6, 10, QChar('0'))),
                                 sql::number(qint64(1 + i % 8)), sql::date(QDate(2026, 1, 1).addDays(i / 200)),
                                 sql::time(QTime(7, 0).addSecs(i % 200 * 97))));
    app::db.CommitTrans();
    const struct {
        const char* file;
        bool indexesDropped;
        QStringList seen;
    } cases[] = {
        {"every index in place", false, {}},
        {"the swipe records' indexes gone", true, {"正在建立數據庫索引，請稍候…"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from a closed workspace and a new login window, so its Form_Load checks
        // the indexes anew.
        delete window.data();
        jet::CloseDefaultWorkspace();
        if (c.indexesDropped)
            for (const char* index : {"data_lookup", "data_day", "data_address"})
                rawSql(QStringLiteral("drop index %1").arg(QLatin1String(index)).toUtf8().constData());
        testsupport::WorkWatch watch;
        window = new login();
        ASSERT_TRUE(window->Form_Load());
        EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
        EXPECT_GT(watch.looks, 0);
        EXPECT_EQ(watch.seen, c.seen);
        // After the load, no work notice stays on screen and no override cursor is left.
        EXPECT_EQ(testsupport::workNoticeShown(), QString());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The second case made all three indexes again.
    EXPECT_EQ(scalar("select count(*) from sqlite_master where name in ('data_lookup','data_day','data_address')").toInt(), 3);
}

TEST_F(Login, AnIndexThatCantBeMadeAgainIsNamedAtLogIn)
{
    delete window.data();
    jet::CloseDefaultWorkspace();
    // With faka_primarykey gone, two equal rows go in, so the unique index can't be made again.
    rawSql("drop index faka_primarykey");
    for (int i = 0; i < 2; ++i)
        rawSql("insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',1,1)");
    login again;
    // The log-in is refused and the file closed; the message names the index and the table with
    // the equal rows.
    EXPECT_FALSE(again.Form_Load());
    EXPECT_FALSE(app::db.isOpen());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last().contains("缺少索引 faka_primarykey")) << dialogs.last().toStdString();
    EXPECT_TRUE(dialogs.last().contains("數據表 faka 中有多行的值相同，而這個索引不許重複。")) << dialogs.last().toStdString();
}

}  // namespace
