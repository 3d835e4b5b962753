#pragma once
#include <QString>
#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

namespace ui {

// What long work running away from the window's thread tells its notice,
// and what it may ask of it. Called from the work's own thread.
class WorkSteps {
public:
    // How far the work is: shown as a bar once a total is known.
    void at(long long done, long long total);
    // Whether the operator pressed 取消 (only offered where stopping leaves
    // everything as it was).
    bool stopAsked() const { return stop.load(); }
    // For work shown only once it turns out to take a while (see
    // Notice::WhenAnnounced): waits until the notice is painted.
    void announce();

private:
    friend class WorkRun;
    std::atomic<long long> done{0};
    std::atomic<long long> total{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> announced{false};
    std::atomic<bool> shown{false};
    std::function<void(long long done, long long total)> told;  // posts to the window's thread
};

enum class Stoppable { No, Yes };
enum class Notice { AtOnce, WhenAnnounced };

struct WorkShown {
    Stoppable stoppable = Stoppable::No;
    Notice notice = Notice::AtOnce;
    // For a window with a bar of its own: told on the window's thread each
    // step the work tells, in order, all before runWorking returns.
    std::function<void(long long done, long long total)> follow = {};
};

// Work that may last more than a moment (a check of a file, a backup, a
// compaction, an index being made, a large delete): a notice saying what is
// being done, painted before the work starts, and the hourglass, while the
// work runs on a thread of its own. The window's thread meanwhile only
// paints and handles events; the notice is modal, so the operator starts
// nothing else. The work must use no handle the window's thread uses: it
// opens its own, or is given one the window's thread leaves alone until the
// end. Returns once the work has ended; what the work throws is thrown here.
void runWorking(const QString& doing, const std::function<void(WorkSteps&)>& work, const WorkShown& shown = {});

// The notice every long work shows, whether run by runWorking or in slices
// on the window's thread (ui::Progress): the words, a bar, and 取消 where
// stopping is offered; modal over `window`, or over the screen without one.
// Closing it by the title bar or Esc is 取消, or nothing where none is offered.
QProgressDialog* makeWorkNotice(QWidget* window, const QString& doing, Stoppable stoppable);

}  // namespace ui
