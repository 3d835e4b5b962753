#include "entryguard.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>

namespace ui {

namespace {

// Text from elsewhere as one line a box can hold.
QString oneLine(QString text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    return text.remove(QChar(0)).replace(lineBreak, QStringLiteral(" "));
}

// The clipboard's text, when the box's own paste would bring in what it
// can't hold; empty when the box's own paste may go ahead.
QString needingCare(QClipboard::Mode mode)
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
        return {};
    const QString text = clipboard->text(mode);
    return oneLine(text) == text ? QString() : text;
}

// As the box's paste would put it: in place of the selection, through the
// box's validator and length.
void pasteInto(QLineEdit* box, const QString& text) { box->insert(oneLine(text)); }

// The box's own menu, its Paste putting in the clipboard's text as one line.
void showMenu(QLineEdit* box, const QPoint& at)
{
    QMenu* menu = box->createStandardContextMenu();
    // Found by its words, in whatever language the box's own menu speaks.
    const QString pasteWords = QLineEdit::tr("&Paste");
    for (QAction* action : menu->actions()) {
        if (!action->text().startsWith(pasteWords))
            continue;
        action->disconnect(box);
        QObject::connect(action, &QAction::triggered, box,
                         [box] { pasteInto(box, QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

class EntryGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ContextMenu && type != QEvent::MouseButtonRelease
            && type != QEvent::Drop)
            return false;
        QLineEdit* box = qobject_cast<QLineEdit*>(watched);
        if (auto* combo = qobject_cast<QComboBox*>(watched))
            box = combo->lineEdit();
        if (!box || box->isReadOnly())
            return false;
        switch (type) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->text().contains(QChar(0)))
                return true;
            if (!key->matches(QKeySequence::Paste))
                return false;
            const QString text = needingCare(QClipboard::Clipboard);
            if (text.isEmpty())
                return false;
            pasteInto(box, text);
            return true;
        }
        case QEvent::ContextMenu:
            if (needingCare(QClipboard::Clipboard).isEmpty())
                return false;
            showMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QMimeData* data = drop->mimeData();
            if (!data || !data->hasText() || oneLine(data->text()) == data->text())
                return false;
            box->setCursorPosition(box->cursorPositionAt(drop->position().toPoint()));
            pasteInto(box, data->text());
            box->setFocus(Qt::MouseFocusReason);
            drop->acceptProposedAction();
            return true;
        }
        case QEvent::MouseButtonRelease: {  // the middle button pastes the selection
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return false;
            const QString text = needingCare(QClipboard::Selection);
            if (text.isEmpty())
                return false;
            box->deselect();
            pasteInto(box, text);
            return true;
        }
        default:
            return false;
        }
    }
};

}  // namespace

void dropNulInEntryBoxes()
{
    static EntryGuard* guard = nullptr;
    if (guard || !qApp)
        return;
    guard = new EntryGuard(qApp);
    qApp->installEventFilter(guard);
}

}  // namespace ui
