/*
 * Shows message boxes and file dialogs, each going to an installed test handler first and to a
 * real Qt dialog otherwise. MsgBox counts every call, then builds a QMessageBox from the style
 * number. The low three bits choose the buttons, bits 16 to 64 the icon, and 256 or 512 the
 * default button. The pushed button is mapped back to its MsgResult value.
 */
#include "msgbox.h"

#include "keptinsight.h"
#include "placement.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

// Empty until setMessageHandler installs one; an empty handler means the real box is shown.
MessageHandler& messageHandler()
{
    static MessageHandler h;
    return h;
}

FileHandler& fileHandler()
{
    static FileHandler h;
    return h;
}

QList<int> buttonsOf(int style)
{
    // Values 6 and 7 fall to OK alone. Style 36 (32 + 4) gives 4, Yes/No.
    switch (style & 7) {
    case 1: return {vbOK, vbCancel};
    case 2: return {vbAbort, vbRetry, vbIgnore};
    case 3: return {vbYes, vbNo, vbCancel};
    case 4: return {vbYes, vbNo};
    case 5: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

QString captionOf(int button)
{
    switch (button) {
    case vbOK: return QStringLiteral("確定");
    case vbCancel: return QStringLiteral("取消");
    case vbAbort: return QStringLiteral("中止(&A)");
    case vbRetry: return QStringLiteral("重試(&R)");
    case vbIgnore: return QStringLiteral("略過(&I)");
    case vbYes: return QStringLiteral("是(&Y)");
    case vbNo: return QStringLiteral("否(&N)");
    default: return QString();
    }
}

int showBox(const MessageCall& call)
{
    QMessageBox box(QApplication::activeWindow());
    const QString title = call.title.isEmpty() ? applicationTitle() : call.title;
    box.setWindowTitle(title);
    box.setText(call.prompt);
    // A close button alone on the title bar, as a message box has.
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Keeps only the icon bits: 36 & 0x70 = 32, a question icon. A sum such as 80 (16 + 64)
    // matches no case and shows no icon.
    switch (call.style & 0x70) {
    case 16: box.setIcon(QMessageBox::Critical); break;
    case 32: box.setIcon(QMessageBox::Question); break;
    case 48: box.setIcon(QMessageBox::Warning); break;
    case 64: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const QList<int> buttons = buttonsOf(call.style);
    QList<QPushButton*> pushes;
    for (int b : buttons)
        pushes << box.addButton(captionOf(b), b == vbCancel || b == vbNo ? QMessageBox::RejectRole
                                                                          : QMessageBox::AcceptRole);
    const int def = defaultButton(call.style);
    // defaultButton always picks one of buttonsOf(style), so indexOf finds it here.
    box.setDefaultButton(pushes[buttons.indexOf(def)]);
    // Yes/No and Abort/Retry/Ignore boxes get no escape button.
    if (buttons.contains(vbCancel))
        box.setEscapeButton(pushes[buttons.indexOf(vbCancel)]);
    else if (buttons.size() == 1)
        box.setEscapeButton(pushes[0]);
    // Room for the whole title: Qt's box is only as wide as its text, and a
    // window manager cuts the title of a short message to a few characters.
    // (The box makes its layout anew as its icon is set: added last.)
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(box.fontMetrics().horizontalAdvance(title) + 160, 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
    keepInSight(&box);
    box.exec();
    const int chosen = pushes.indexOf(static_cast<QPushButton*>(box.clickedButton()));
    // Closing the box without a button gives Cancel where there is one, otherwise the default: a
    // Yes/No box gives Yes, or No with 256.
    return chosen >= 0 ? buttons[chosen] : (buttons.contains(vbCancel) ? vbCancel : def);
}

}  // namespace

int defaultButton(int style)
{
    const QList<int> buttons = buttonsOf(style);
    // 512 outranks 256, and the index is clamped to the last button: style 512 on a Yes/No box
    // gives No.
    const int which = (style & 512) ? 2 : (style & 256) ? 1 : 0;
    return buttons[std::min<int>(which, buttons.size() - 1)];
}

namespace {
int boxCount = 0;
}  // namespace

int boxesShown() { return boxCount; }

int MsgBox(const QString& prompt, int style, const QString& title)
{
    // Counted before the handler runs, so boxes answered by a test handler count too.
    ++boxCount;
    const MessageCall call{prompt, style, title};
    if (messageHandler())
        return messageHandler()(call);
    return showBox(call);
}

QString FileDialog(const FileDialogRequest& r)
{
    if (fileHandler())
        return fileHandler()(r);
    QFileDialog dialog(QApplication::activeWindow(), r.title, r.folder, r.filter);
    dialog.setAcceptMode(r.kind == FileDialogKind::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Open accepts only an existing file; Save accepts any name.
    dialog.setFileMode(r.kind == FileDialogKind::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Where the other windows open, not over the menu bar as centred on a
    // large window would put it.
    placeWhenShown(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives empty text if nothing was selected.
    return dialog.selectedFiles().value(0);
}

void setMessageHandler(MessageHandler handler) { messageHandler() = std::move(handler); }

void setFileHandler(FileHandler handler) { fileHandler() = std::move(handler); }

QString applicationTitle() { return QStringLiteral("門禁管理系統"); }

}  // namespace ui
