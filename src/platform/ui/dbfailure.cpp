#include "dbfailure.h"

#include "msgbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace ui {

namespace {

// The failure told last, and the box that told it.
struct Told {
    QString text;
    int box = -1;
};
Told lastTold;

// The operator's next key or click starts a new operation.
class NextMove : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)
            lastTold = {};
        return false;
    }
};

void forgetAtTheEndOfTheOperation()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    static QPointer<NextMove> watch;
    if (!watch) {
        watch = new NextMove(app);
        app->installEventFilter(watch);
    }
    // Posted once the box is gone, so the box's own event loop doesn't end
    // the operation: it ends when the program is back at its event loop.
    QMetaObject::invokeMethod(app, [] { lastTold = {}; }, Qt::QueuedConnection);
}

}  // namespace

void reportDbFailure(const jet::DbError& error)
{
    const QString text = jet::refusalHeading() + QLatin1Char('\n') + error.message();
    // The same failure again, with no other box between, in the same
    // operation: a window whose opening fills a grid and three lists meets
    // the same lock four times, and the operator hears of it once.
    if (text == lastTold.text && boxesShown() == lastTold.box)
        return;
    ui::MsgBox(text, 16);
    lastTold = {text, boxesShown()};
    forgetAtTheEndOfTheOperation();
}

}  // namespace ui
