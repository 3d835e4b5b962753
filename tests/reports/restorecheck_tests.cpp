// What a restore takes: only a file a start of this system would take and
// this system would make, read without changing it or its side files, and
// written into the live file without changing how the live file journals.
#include "backupfixture.h"
#include "schemacheck.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Statements straight on a file, as another program would run them.
void onFile(const QString& path, const char* statements, bool keepLog = false)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    if (keepLog)
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Bytes 18 and 19 of a database file: 1 for the rollback journal this
// system keeps, 2 for a write-ahead log.
int journalVersion(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(20);
    return head.size() == 20 && head[18] == head[19] ? head[18] : -1;
}

int pageSize(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(18);
    const int size = (quint8(head[16]) << 8) | quint8(head[17]);
    return size == 1 ? 65536 : size;
}

class RestoreCheck : public Backup {
protected:
    QString backup(const QString& name, const char* statements)
    {
        const QString path = backups() + "/" + name + ".mdb";
        EXPECT_TRUE(QFile::copy(live(), path));
        onFile(path, statements);
        return path;
    }
};

// Each file beside a sound backup: the ones this system would not make are
// refused with the reason and change nothing; the sound one is restored.
// Neither the chosen file nor its side files change.
TEST_F(RestoreCheck, OnlyWhatThisSystemMakesIsRestored)
{
    const struct {
        const char* what;
        QString chosen;
        QString why;  // the reason under 選擇數据庫錯誤！; none for a file that is restored
    } cases[] = {
        {"a trigger",
         backup("trigger", "create trigger t_wipe after insert on department begin "
                           "delete from people; delete from faka; delete from data; end;"),
         backups() + "/trigger.mdb 含有觸發器 t_wipe。本系統從不建立觸發器：它會在保存時自行改動或刪除數據。"},
        {"no operator",
         backup("nobody", "delete from \"user\";"),
         backups() + "/nobody.mdb 中沒有可以登錄的操作員：恢复之後誰也無法登錄本系統。"},
        {"operators no one can type",
         backup("blanks", "update \"user\" set sysname = ' brivel'; "
                          "insert into \"user\" (sysname, syspword) values ('anna', null);"),
         backups() + "/blanks.mdb 中沒有可以登錄的操作員：恢复之後誰也無法登錄本系統。"},
        {"operators whose names end in a full-width blank or hold a line break",
         backup("wideblank", "update \"user\" set sysname = 'brivel' || char(12288); "
                             "insert into \"user\" (sysname, syspword) values ('an' || char(10) || 'na', '1');"),
         backups() + "/wideblank.mdb 中沒有可以登錄的操作員：恢复之後誰也無法登錄本系統。"},
        {"a faka_primarykey that is not unique",
         backup("nonunique", "drop index faka_primarykey; create index faka_primarykey on faka (地址, 卡號);"
                             "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);"
                             "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);"),
         backups() + "/nonunique.mdb 中的索引 faka_primarykey 應是 faka（地址,卡號）上的唯一索引，在這個文件中卻不是。"},
        {"a unique index this system doesn't make",
         backup("extraunique", "create unique index people_one_per_building on people (部門);"),
         backups() + "/extraunique.mdb 中的數據表 people 有本系統沒有的唯一索引 people_one_per_building（部門）：保存時會被它拒絕。"},
        {"duplicates under a missing unique index",
         backup("duplicate", "drop index faka_primarykey;"
                             "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);"
                             "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values (3,'000123','0001234567',0,0);"),
         backups() + "/duplicate.mdb 缺少索引 faka_primarykey，而數據表 faka 中有多行的 地址,卡號 相同（3、000123），無法補建。"},
        {"a view in place of a table, one of its indexes gone",
         backup("view", "alter table people rename to people_rows; drop index people_name;"
                        "create view people as select * from people_rows;"),
         backups() + "/view.mdb 中的 people 應是數據表，卻是視圖。"},
        {"a sound backup", backup("good", "insert into department values ('新大廈');"), {}},
    };
    const QByteArray liveBefore = fingerprint(live());
    Form1 w;
    open(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto chosen = fingerprints(c.chosen);
        restore(w, c.chosen);
        EXPECT_EQ(fingerprints(c.chosen), chosen);
        if (c.why.isEmpty()) {
            EXPECT_EQ(dialogs.last(), "數据已被恢复！");
        } else {
            EXPECT_EQ(dialogs.texts(), std::vector<QString>{"選擇數据庫錯誤！\n" + c.why});
            EXPECT_EQ(fingerprint(live()), liveBefore);
        }
        EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
    }
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    EXPECT_EQ(buildings(live()), (QStringList{"新大廈", "東方廣場第二座", "海景花園"}));
}

// A backup with a write-ahead log beside it, and one with the journal of a
// write stopped half-way: the restore takes what a start would read there
// (the log's rows, the rows before the stopped write), and both files and
// their side files stay byte for byte. The live file keeps its rollback
// journal: a later restore of an older site's backup with small pages works.
TEST_F(RestoreCheck, TheChosenFileAndItsSideFilesStayAsTheyWere)
{
    const QString logged = backups() + "/logged.mdb";
    ASSERT_TRUE(QFile::copy(live(), logged));
    onFile(logged, "pragma journal_mode = wal; insert into department values ('只在日誌中');", true);
    ASSERT_TRUE(QFile::exists(logged + "-wal"));
    ASSERT_EQ(journalVersion(logged), 2);

    const QString stopped = backups() + "/stopped.mdb";
    ASSERT_TRUE(QFile::copy(live(), stopped));
    {
        testsupport::ChildProcess writer([&](const testsupport::ChildProcess::Ready& ready) {
            sqlite3* db = nullptr;
            sqlite3_open(QFile::encodeName(stopped).constData(), &db);
            sqlite3_exec(db,
                         "pragma cache_size = 2; begin; delete from department;"
                         "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                         "insert into department select printf('半途 %05d', i) from n;",
                         nullptr, nullptr, nullptr);
            ready();
        });
    }  // killed in the middle of its transaction
    ASSERT_TRUE(QFile::exists(stopped + "-journal"));

    const QString older = backups() + "/older.mdb";
    ASSERT_TRUE(QFile::copy(live(), older));
    onFile(older, "pragma page_size = 1024; vacuum; insert into department values ('舊站');");
    ASSERT_EQ(pageSize(older), 1024);

    const struct {
        QString chosen;
        QStringList buildings;
    } cases[] = {
        {logged, {"只在日誌中", "東方廣場第二座", "海景花園"}},
        {stopped, {"東方廣場第二座", "海景花園"}},
        {older, {"東方廣場第二座", "海景花園", "舊站"}},
    };
    Form1 w;
    open(w);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const auto chosen = fingerprints(c.chosen);
        restore(w, c.chosen);
        EXPECT_EQ(dialogs.last(), "數据已被恢复！");
        EXPECT_EQ(fingerprints(c.chosen), chosen);
        EXPECT_EQ(journalVersion(live()), 1);
        EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
        QStringList restored = buildings(live());
        restored.sort();
        EXPECT_EQ(restored, c.buildings);
    }
}

// The check's sort finds no room in the engine's temporary folder: the
// operator is told that folder is full, not that the backup is unsound, and
// nothing is written.
TEST_F(RestoreCheck, AFullTemporaryFolderIsNamedNotBlamedOnTheBackup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small temporary folder";
    // Cards at a site of many controllers, under no unique index: their pairs are sorted.
    const QString big = backup("big", "drop index faka_primarykey;"
                                      "with recursive n(i) as (select 0 union all select i + 1 from n where i < 199999) "
                                      "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) "
                                      "select i % 100, printf('%06d', i / 100), printf('%010d', i), 0, 0 from n;");
    const QString small = file("tmp");
    ASSERT_TRUE(QDir().mkdir(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "no small folder can be mounted here";
    sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(small).constData());
    const QByteArray liveBefore = fingerprint(live());
    const auto chosen = fingerprints(big);
    {
        Form1 w;
        open(w);
        restore(w, big);
        EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据恢复失敗，數據庫文件 kestrom.mdb 保持原樣。\n無法檢查 " + big
                                                        + "：臨時文件夾 " + small + " 已滿。請騰出空間後再試。"});
    }
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = nullptr;
    ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
    EXPECT_EQ(fingerprint(live()), liveBefore);
    EXPECT_EQ(fingerprints(big), chosen);
    EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
}

// The log-in makes again an index gone from the file; when the rows don't
// allow it, it says why in the operator's words.
TEST_F(RestoreCheck, AnIndexThatCannotBeMadeIsToldInTheOperatorsWords)
{
    const QString duplicate = backup("duplicate", "drop index faka_primarykey;"
                                                  "insert into faka (地址,卡號) values (3,'000123');"
                                                  "insert into faka (地址,卡號) values (3,'000123');");
    EXPECT_EQ(dbfile::makeMissingIndexes(duplicate),
              duplicate + " 缺少索引 faka_primarykey，無法補建：數據表 faka 中有多行的值相同，而這個索引不許重複。");
    const QString view = backup("view", "alter table people rename to people_rows; drop index people_name;"
                                        "create view people as select * from people_rows;");
    EXPECT_EQ(dbfile::schemaMismatch(view), view + " 中的 people 應是數據表，卻是視圖。");
}

}  // namespace
