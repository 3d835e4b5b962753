#include "buttonkeys.h"

#include "keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace ui {

namespace {

class EnterOnButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Enter and Alt+Enter are shortcuts, not a press.
        if (!isEnter(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled())
            return false;
        // Taken here, before the button's own handling, so that a button
        // that already pressed on Enter (a dialog's default) presses once.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

}  // namespace

void enterPressesFocusedButton()
{
    static EnterOnButton* filter = nullptr;
    if (filter || !qApp)
        return;
    filter = new EnterOnButton(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace ui
