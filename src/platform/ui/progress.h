#pragma once
#include <QString>
#include <memory>

class QProgressDialog;
class QWidget;

namespace ui {

// Long work done in slices on the window's thread, which the operator sees
// going on and may stop: the notice of every long work (ui::runWorking),
// modal over the window, with a bar and 取消. Work of more than ShownAtOnce steps shows it
// at once; shorter work only when it still runs after a moment.
class Progress {
public:
    static constexpr int ShownAtOnce = 10000;

    Progress(QWidget* window, const QString& label, int total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // The steps done so far; lets the events run. False once the operator
    // has cancelled.
    bool at(int done);
    bool cancelled() const;

private:
    std::unique_ptr<QProgressDialog> dialog;
};

}  // namespace ui
