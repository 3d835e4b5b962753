#include "working.h"

#include "keptinsight.h"
#include "pointer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace ui {

namespace {

constexpr auto lookInterval = std::chrono::milliseconds(50);
constexpr int barSteps = 1000;

// Esc and the title bar's close are the 取消 button, where there is one;
// otherwise the notice stays until the work is over.
class WorkNotice final : public QProgressDialog {
public:
    WorkNotice(QWidget* window, const QString& doing, Stoppable stoppable)
        : QProgressDialog(doing, QString(), 0, 0, window), stoppable(stoppable == Stoppable::Yes)
    {
        if (this->stoppable)
            setCancelButtonText(QStringLiteral("取消"));
        else
            setCancelButton(nullptr);
        setWindowTitle(window ? window->windowTitle() : QString());
        setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        setAutoReset(false);
        setAutoClose(false);
        keepInSight(this);
    }

protected:
    void reject() override
    {
        if (stoppable)
            emit canceled();
    }
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        if (stoppable)
            emit canceled();
    }

private:
    bool stoppable;
};

// Over the window the operator worked in, else in the middle of the screen.
void centre(QWidget* notice, const QWidget* over)
{
    notice->adjustSize();
    const QRect area = over ? over->frameGeometry() : notice->screen()->availableGeometry();
    notice->move(area.center() - QPoint(notice->width() / 2, notice->height() / 2));
}

// Shown and drawn before the work goes on: the operator reads what is being
// done even on a screen that is slow to map the window.
void paintNow(QWidget* notice)
{
    notice->show();
    for (int looks = 0; looks < 20 && !(notice->windowHandle() && notice->windowHandle()->isExposed()); ++looks) {
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    notice->repaint();
}

}  // namespace

void WorkSteps::at(long long doneNow, long long totalNow)
{
    total = totalNow;
    done = doneNow;
    if (told)
        told(doneNow, totalNow);
}

void WorkSteps::announce()
{
    announced = true;
    while (!shown)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The window's side of one long work.
class WorkRun {
public:
    WorkRun(const QString& doing, const WorkShown& shown) : doing(doing), shown(shown)
    {
        if (shown.follow)
            steps.told = [follow = shown.follow](long long done, long long total) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [follow, done, total] { follow(done, total); }, Qt::QueuedConnection);
            };
    }
    ~WorkRun()
    {
        if (dialog) {
            dialog.reset();
            hourglass(false);
        }
    }

    void show()
    {
        hourglass(true);
        QWidget* over = QApplication::activeWindow();
        dialog.reset(makeWorkNotice(nullptr, doing, shown.stoppable));
        dialog->setObjectName(QStringLiteral("Working"));
        dialog->setWindowTitle(over ? over->windowTitle() : QStringLiteral("門禁管理系統"));
        dialog->setAttribute(Qt::WA_QuitOnClose, false);  // its going never ends the program
        QObject::connect(dialog.get(), &QProgressDialog::canceled, [this] {
            steps.stop = true;
            // Still modal until the work has stopped; stopped once is enough.
            dialog->show();
            if (auto* stop = dialog->findChild<QPushButton*>())
                stop->setEnabled(false);
        });
        bar = dialog->findChild<QProgressBar*>();
        bar->hide();  // until the work can tell how far it is
        centre(dialog.get(), over);
        paintNow(dialog.get());
        steps.shown = true;
    }

    // What the work has told since the last look.
    void look()
    {
        if (steps.announced && !dialog)
            show();
        const long long total = steps.total;
        if (!dialog || total <= 0)
            return;
        if (dialog->maximum() != barSteps) {
            dialog->setRange(0, barSteps);
            bar->show();
        }
        dialog->setValue(static_cast<int>(std::min(steps.done.load(), total) * barSteps / total));
    }

    void run(const std::function<void(WorkSteps&)>& work)
    {
        std::atomic<bool> finished{false};
        std::exception_ptr failure;
        QTimer looks;
        looks.setInterval(lookInterval);
        QObject::connect(&looks, &QTimer::timeout, [this] { look(); });
        looks.start();
        std::thread worker([&] {
            try {
                work(steps);
            } catch (...) {
                failure = std::current_exception();
            }
            finished = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);  // wakes the loop below
        });
        try {
            while (!finished) {
                if (dialog) {
                    // The modal notice keeps the operator's input from every other window.
                    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
                } else {
                    // Not shown yet: the operator's keys and clicks wait for it.
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    if (!finished)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
        } catch (...) {
            steps.shown = true;  // a work waiting to be shown goes on
            worker.join();
            throw;
        }
        worker.join();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);  // every step told
        if (failure)
            std::rethrow_exception(failure);
    }

    WorkSteps steps;

private:
    QString doing;
    WorkShown shown;
    std::unique_ptr<QProgressDialog> dialog;
    QProgressBar* bar = nullptr;
};

void runWorking(const QString& doing, const std::function<void(WorkSteps&)>& work, const WorkShown& shown)
{
    WorkRun run(doing, shown);
    if (shown.notice == Notice::AtOnce)
        run.show();
    run.run(work);
}

QProgressDialog* makeWorkNotice(QWidget* window, const QString& doing, Stoppable stoppable)
{
    return new WorkNotice(window, doing, stoppable);
}

}  // namespace ui
