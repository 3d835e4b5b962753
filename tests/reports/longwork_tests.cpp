// Backup and restore of a grown file: the window stays alive while the work
// runs, and the notice says what is being done, drawn.
#include "backupfixture.h"
#include "loopwatch.h"
#include "workwatch.h"

#include <QTimer>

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
    // Presses 取消 on the work notice once it shows; `pressed` tells whether it did.
    void stopOnceShown(QTimer& look, bool& pressed)
    {
        QObject::connect(&look, &QTimer::timeout, [&pressed] {
            for (QWidget* notice : QApplication::topLevelWidgets())
                if (notice->objectName() == "Working" && notice->isVisible() && !pressed)
                    if (auto* stop = notice->findChild<QPushButton*>(); stop && stop->text() == "取消") {
                        pressed = true;
                        QTest::mouseClick(stop, Qt::LeftButton);
                    }
        });
        look.start(300);
    }
    Form1 w;
};

// Meanwhile the window's buttons start nothing: neither a restore nor the
// window's close.
TEST_F(LongBackup, TheWindowRepaintsWhileABackupIsWritten)
{
    testsupport::growForLongWork(live(), 100000, 1000);  // a backup copies bytes
    choose(w, backups(), "grown");
    testsupport::LoopWatch watch;
    bool pressed = false;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (pressed || testsupport::workNoticeShown().isEmpty())
            return;
        pressed = true;
        EXPECT_EQ(QApplication::activeModalWidget()->objectName(), "Working");
        // Through the window system, as the operator's clicks come.
        for (QPushButton* button : {w.Command3, w.Command2})
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, button->mapTo(&w, button->rect().center()));
    });
    press.start(100);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogs.fileRequests.empty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    RecordProperty("work_ms", int(watch.elapsedMs()));
    RecordProperty("longest_gap_ms", int(watch.longestGapMs()));
    EXPECT_LE(watch.longestGapMs(), longestGapAllowedMs);
    EXPECT_EQ(watch.seen, QStringList{"正在備份數據庫，請稍候…"});
    // The same click once the work is over closes the window.
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, w.Command2->mapTo(&w, w.Command2->rect().center()));
    EXPECT_FALSE(w.isVisible());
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
    RecordProperty("longest_gap_ms", int(watch.longestGapMs()));
    EXPECT_LE(watch.longestGapMs(), longestGapAllowedMs);
    EXPECT_EQ(watch.seen, (QStringList{"正在檢查所選的數據庫，請稍候…", "正在恢复數據庫，請稍候…"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// 取消 during the check: no question, no message, the live file and the
// chosen one as they were, and no copy left behind.
TEST_F(LongBackup, StoppingTheCheckLeavesEverythingAsItWas)
{
    testsupport::growForLongWork(live(), 300000, 300);
    const QString grown = backups() + "/grown.mdb";
    ASSERT_TRUE(QFile::copy(live(), grown));
    const auto liveBefore = fingerprints(live());
    const auto grownBefore = fingerprints(grown);
    bool pressed = false;
    QTimer look;
    stopOnceShown(look, pressed);
    dialogs.chooseFile(grown);
    QTest::mouseClick(w.Command3, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    EXPECT_EQ(fingerprints(live()), liveBefore);
    EXPECT_EQ(fingerprints(grown), grownBefore);
    EXPECT_EQ(leftovers(folder()), QStringList{"kestrom.mdb"});
}

// 取消 during a backup: no message, the earlier backup as it was, and no
// half-made copy beside it.
TEST_F(LongBackup, StoppingABackupLeavesTheEarlierOne)
{
    choose(w, backups(), "grown");
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(dialogs.texts(), std::vector<QString>{"數据備份完畢！"});
    const auto earlier = fingerprints(backups() + "/grown.mdb");
    testsupport::growForLongWork(live(), 100000, 1000);
    dialogs.messages.clear();
    bool pressed = false;
    QTimer look;
    stopOnceShown(look, pressed);
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.last().toStdString();
    EXPECT_EQ(fingerprints(backups() + "/grown.mdb"), earlier);
    EXPECT_EQ(leftovers(backups()), QStringList{"grown.mdb"});
}

}  // namespace
