// The notice of long work stays in sight: it holds every window while the
// work runs, so a window manager's minimise must not take the program away.
#include "working.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

QWidget* notice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Working") && w->isVisible())
            return w;
    return nullptr;
}

TEST(WorkNotice, MinimisedItComesStraightBackWhileTheWorkRuns)
{
    std::atomic<bool> release{false};
    bool cameBack = false;
    QTimer::singleShot(0, [&] {
        QWidget* shown = nullptr;
        if (!QTest::qWaitFor([&] { return (shown = notice()) != nullptr; }, 5000)) {
            release = true;
            return;
        }
        shown->setWindowState(Qt::WindowMinimized);
        cameBack = QTest::qWaitFor([&] { return !(shown->windowState() & Qt::WindowMinimized); }, 2000)
                   && shown->isVisible();
        release = true;
    });
    ui::runWorking(QStringLiteral("正在備份數據庫，請稍候…"), [&](ui::WorkSteps&) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    EXPECT_TRUE(cameBack);
}

}  // namespace
