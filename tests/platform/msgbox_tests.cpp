// The real message box: Enter answers its default button, so a box with
// No as its default keeps Enter from deleting anything.
#include "msgbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(MessageBox, EnterAnswersTheDefaultButton)
{
    const struct {
        int style;
        int answer;
    } cases[] = {
        {0, ui::vbOK},           {4 + 32, ui::vbYes},     {4 + 48 + 256, ui::vbNo},
        {36 + 256, ui::vbNo},    {5, ui::vbRetry},        {2 + 512, ui::vbIgnore},
    };
    for (const auto& c : cases) {
        QTimer::singleShot(0, [] {
            if (QWidget* box = QApplication::activeModalWidget())
                QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(ui::MsgBox(QStringLiteral("确信要刪除地址為4的門及其相應的發卡記錄嗎?"), c.style), c.answer) << c.style;
        EXPECT_EQ(ui::defaultButton(c.style), c.answer) << c.style;
    }
}

// Runs `look` on the box `show` brings up, once it is up; false when no box
// came up.
bool onTheBox(const std::function<void(QWidget* box)>& look, const std::function<void()>& show)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            seen = true;
            look(box);
        }
    });
    show();
    return seen;
}

// The whole title shows beside a close button alone: the box is made wide
// enough for it whatever the text, and asks for no minimise or maximise.
TEST(MessageBox, TheTitleShowsWholeBesideACloseButtonAlone)
{
    for (const char* text : {"OK", "确信要刪除地址為4的門及其相應的發卡記錄嗎?"}) {
        const auto look = [text](QWidget* box) {
            const Qt::WindowFlags flags = box->windowFlags();
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint) << text;
            EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint) << text;
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint) << text;
            // The title, its bar's icon and close button, and their margins.
            EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(ui::applicationTitle()) + 120) << text;
            QTest::keyClick(box, Qt::Key_Return);
        };
        EXPECT_TRUE(onTheBox(look, [text] { ui::MsgBox(QString::fromUtf8(text), 48); })) << text;
    }
}

// A window manager may give the box a minimise button whatever it asks for
// (openbox gives every dialog one). The box stays in sight when it is
// pressed: minimised, it would take the whole program with it, with nothing
// on a bare screen to bring it back, and the box would still hold every
// window.
TEST(MessageBox, AMinimisedBoxComesBackAndStillAnswers)
{
    const auto minimise = [](QWidget* box) {
        box->setWindowState(Qt::WindowMinimized);
        EXPECT_TRUE(QTest::qWaitFor([box] { return !(box->windowState() & Qt::WindowMinimized); }, 2000));
        EXPECT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_Return);
    };
    EXPECT_TRUE(onTheBox(minimise, [] { EXPECT_EQ(ui::MsgBox(QStringLiteral("請設置數据采集類型！"), 4 + 32), ui::vbYes); }));
}

}  // namespace
