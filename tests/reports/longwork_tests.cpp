// Backup and restore of a grown file: the window stays alive while the work
// runs, and the notice says what is being done, drawn.
#include "backupfixture.h"
#include "loopwatch.h"

namespace {

constexpr qint64 longestGapAllowedMs = 1500;

class LongBackup : public Backup {
protected:
    void SetUp() override
    {
        Backup::SetUp();
        if (HasFatalFailure())
            return;
        open(w);
    }
    Form1 w;
};

TEST_F(LongBackup, TheWindowRepaintsWhileABackupIsWritten)
{
    testsupport::growForLongWork(live(), 100000, 1000);  // a backup copies bytes
    choose(w, backups(), "grown");
    testsupport::LoopWatch watch;
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    RecordProperty("work_ms", int(watch.elapsedMs()));
    EXPECT_LE(watch.longestGapMs(), longestGapAllowedMs);
    EXPECT_EQ(watch.seen, QStringList{"正在備份數據庫，請稍候…"});
}

TEST_F(LongBackup, TheWindowRepaintsWhileABackupIsCheckedAndRestored)
{
    testsupport::growForLongWork(live(), 300000, 300);  // a check reads rows
    const QString grown = backups() + "/grown.mdb";
    ASSERT_TRUE(QFile::copy(live(), grown));
    testsupport::LoopWatch watch;
    restore(w, grown);
    EXPECT_EQ(dialogs.last(), "數据已被恢复！");
    RecordProperty("work_ms", int(watch.elapsedMs()));
    EXPECT_LE(watch.longestGapMs(), longestGapAllowedMs);
    EXPECT_EQ(watch.seen, (QStringList{"正在檢查所選的數據庫，請稍候…", "正在恢复數據庫，請稍候…"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
