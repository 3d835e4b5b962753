/*
 * Wraps one modal notice from makeWorkNotice, with a 取消 button and a bar from 0 to total; callers
 * report steps through at and stop once it returns false.
 */
#include "progress.h"

#include "working.h"

#include <QProgressDialog>
#include <algorithm>

namespace ui {

namespace {

constexpr int momentMilliseconds = 400;

}  // namespace

Progress::Progress(QWidget* window, const QString& label, int total)
    : dialog(makeWorkNotice(window, label, Stoppable::Yes))
{
    dialog->setObjectName(QStringLiteral("Progress"));
    dialog->setRange(0, total);
    // Work above ShownAtOnce steps shows the notice at once; shorter work waits momentMilliseconds
    // first.
    dialog->setMinimumDuration(total > ShownAtOnce ? 0 : momentMilliseconds);
    dialog->setValue(0);
    if (total > ShownAtOnce)
        dialog->show();
}

Progress::~Progress() = default;

bool Progress::at(int done)
{
    dialog->setValue(std::min(done, dialog->maximum()));
    return !dialog->wasCanceled();
}

bool Progress::cancelled() const { return dialog->wasCanceled(); }

}  // namespace ui
