// Esc on every window of the menu, pressed where the operator's focus is
// when the window opens, closes it as the window's own close does; Enter on
// a focused button presses it, as Space does.
#include "dispatch.h"
#include "frmspe.h"
#include "menusite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace {

class WindowKeys : public shelltest::MenuWindowsTest {
protected:
    // Esc where the focus is; says whether the window went with it.
    static bool escCloses(QWidget* w)
    {
        if (!QTest::qWaitForWindowExposed(w))
            return false;
        QApplication::setActiveWindow(w);
        (void)QTest::qWaitForWindowActive(w);
        QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
        QTest::keyClick(focus, Qt::Key_Escape);
        return !w->isVisible();
    }
};

TEST_F(WindowKeys, EscClosesEveryWindowOfTheMenu)
{
    for (int id : shelltest::menuWindowEntries()) {
        SCOPED_TRACE(id);
        const dispatch::Row* row = dispatch::find(id);
        QPointer<QWidget> w(row->open());
        if (!w)
            continue;
        bool closed = false;
        if (row->shown == dispatch::Shown::Modeless) {
            dispatch::showModeless(w);
            closed = escCloses(w);
            if (w)
                w->hide();
        } else {
            // Inside the modal wait, as the menu shows it; a window that
            // ignored Esc is hidden afterwards so that the wait ends.
            QTimer::singleShot(0, [&] {
                closed = escCloses(w);
                if (w)
                    w->hide();
            });
            dispatch::showModal(w);
        }
        EXPECT_TRUE(closed) << (w ? w->objectName().toStdString() : std::string());
        QTest::qWait(60);  // the dispatcher deletes a closed modeless window
    }
}

// The buttons a keyboard-only operator reaches by Tab in windows whose
// Enter in a box moves on, and the remote opening's window, which the menu
// opens only behind the super-user's confirmation.
TEST_F(WindowKeys, EnterOnAFocusedButtonPressesItOnce)
{
    struct Case {
        const char* what;
        int entry;  // menu entry, or 0 for the remote opening
        const char* button;
    };
    const Case cases[] = {
        {"采集設置 确定", 23, "Command1"},
        {"大廈管理 添加", 15, "Cmdadd"},
        {"上下班時間置 确定", 29, "Command1"},
        {"數據庫初始化 确定", 16, "Command1"},
        {"開鎖", 0, "Copen"},
    };
    for (const Case& c : cases) {
        for (const bool keypad : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keypad ? " keypad Enter" : " Enter"));
            QPointer<QWidget> w(c.entry ? dispatch::find(c.entry)->open() : new Frmspe);
            ASSERT_TRUE(w);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            QApplication::setActiveWindow(w);
            (void)QTest::qWaitForWindowActive(w);
            auto* button = w->findChild<QAbstractButton*>(QString::fromUtf8(c.button));
            ASSERT_TRUE(button);
            button->setFocus(Qt::TabFocusReason);
            QSignalSpy pressed(button, &QAbstractButton::clicked);
            QTest::keyClick(button, keypad ? Qt::Key_Enter : Qt::Key_Return,
                            keypad ? Qt::KeypadModifier : Qt::NoModifier);
            EXPECT_EQ(pressed.count(), 1);
            delete w.data();
        }
    }
}

// Enter in an entry box still moves on and presses nothing.
TEST_F(WindowKeys, EnterInAnEntryBoxPressesNoButton)
{
    std::unique_ptr<QWidget> w(dispatch::find(15)->open());
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get());
    auto* add = w->findChild<QAbstractButton*>(QStringLiteral("Cmdadd"));
    auto* box = w->findChild<QLineEdit*>();
    ASSERT_TRUE(add && box);
    box->setFocus(Qt::TabFocusReason);
    QSignalSpy pressed(add, &QAbstractButton::clicked);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(pressed.count(), 0);
}

}  // namespace
