/*
 * Keeps a window from staying minimised. An event filter owned by the window watches its state
 * changes. When the window became minimised, the filter posts a call that clears the flag and
 * activates the window again.
 */
#include "keptinsight.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace ui {

namespace {

class KeptInSight : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && event->type() == QEvent::WindowStateChange && (window->windowState() & Qt::WindowMinimized))
            QMetaObject::invokeMethod(
                window,
                [window] {
                    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                    window->activateWindow();
                },
                Qt::QueuedConnection);
        // Returning false lets the window handle its own state change as usual.
        return false;
    }
};

}  // namespace

void keepInSight(QWidget* window)
{
    window->installEventFilter(new KeptInSight(window));
}

}  // namespace ui
