/*
 * The log-in window of the access-control program. Form_Load opens the shared database handle,
 * checks the schema, makes any missing indexes and returns whether the program can go on, so it
 * must run before checkuser. checkuser looks up the typed name and password in the user table,
 * enables the main menu's entries from that operator's right columns, then closes itself and shows
 * the menu. Key presses on the two boxes and the OK button are filtered: Enter moves from name to
 * password to OK and then presses OK, and Escape on OK exits. The window deletes itself on close.
 */
#include "login.h"

#include "app.h"
#include "dbfailure.h"
#include "schemacheck.h"
#include "menu.h"
#include "msgbox.h"
#include "program.h"
#include "recordset.h"
#include "rights.h"
#include "sqlvalue.h"
#include "working.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

login::login(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("login"));
    setWindowTitle(QStringLiteral("login           門禁管理系統"));
    Tuser = new QLineEdit(this);
    Tuser->setObjectName(QStringLiteral("Tuser"));
    tpasswd = new QLineEdit(this);
    tpasswd->setObjectName(QStringLiteral("tpasswd"));
    tpasswd->setEchoMode(QLineEdit::Password);
    Cmdok = new QPushButton(QStringLiteral("确 認"), this);
    Cmdok->setObjectName(QStringLiteral("Cmdok"));
    cmdexit = new QPushButton(QStringLiteral(" 退 出 "), this);
    cmdexit->setObjectName(QStringLiteral("cmdexit"));
    Label1 = new QLabel(QStringLiteral("用戶名:"), this);
    Label2 = new QLabel(QStringLiteral("口  令:"), this);
    Label3 = new QLabel(QStringLiteral("注： 用戶名和口令不能超過10個字符"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Tuser, 0, 1, 1, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(tpasswd, 1, 1, 1, 2);
    grid->addWidget(Label3, 2, 0, 1, 3);
    grid->addWidget(Cmdok, 3, 1);
    grid->addWidget(cmdexit, 3, 2);
    setTabOrder(Tuser, tpasswd);
    setTabOrder(tpasswd, Cmdok);
    setTabOrder(Cmdok, cmdexit);

    for (QWidget* w : {static_cast<QWidget*>(Tuser), static_cast<QWidget*>(tpasswd), static_cast<QWidget*>(Cmdok)})
        w->installEventFilter(this);
    connect(Cmdok, &QPushButton::clicked, this, &login::Cmdok_Click);
    connect(cmdexit, &QPushButton::clicked, this, &login::cmdexit_Click);
    // Deleted on close, so the close() in checkuser destroys this window.
    setAttribute(Qt::WA_DeleteOnClose);
}

bool login::Form_Load()
{
    // Sets the database password and the connection string made from it; the delete and initialise
    // windows reuse that string for their own handles.
    app::dbpwd = QStringLiteral("qalvendrits");
    app::connstr = app::connectString(app::dbpwd);
    QString failure;
    try {
        // The shared handle used by every window's queries; a throw here or anywhere later in the
        // try ends up in failure.
        app::db = jet::OpenDatabase(QString(), false, false, app::connstr);
        // Every window takes the installed tables, columns and indexes for granted.
        failure = dbfile::schemaMismatch(app::databaseFile());
        // A file the program can't write is opened to be looked at (told
        // below); its indexes wait for a log-in that may write them. The
        // notice only once one is missing: most starts make none.
        if (failure.isEmpty() && jet::writeRefusal(app::databaseFile()).isEmpty())
            ui::runWorking(
                QStringLiteral("正在建立數據庫索引，請稍候…"),
                [&](ui::WorkSteps& steps) {
                    // makeMissingIndexes returns its failure text, empty on success; each
                    // steps.announce() lets the notice appear only once an index is really being
                    // made.
                    failure = dbfile::makeMissingIndexes(app::databaseFile(), [&] { steps.announce(); });
                },
                {.notice = ui::Notice::WhenAnnounced});
    } catch (const jet::DbError& e) {
        failure = e.message();
    }
    if (failure.isEmpty()) {
        // Told now, not at the first store of some window.
        if (const QString closed = jet::writeRefusal(app::databaseFile()); !closed.isEmpty())
            ui::MsgBox(closed + QStringLiteral("\n程序可以查看數據，但不能保存任何改動。"), 48);
        return true;
    }
    // Any failure closes the shared handle before the message is shown, and false tells the caller
    // to end the program.
    app::db.Close();
    ui::MsgBox(QStringLiteral("無法打開數據庫文件 %1\n%2\n\n程序將退出。").arg(app::databaseFile(), failure), 16);
    return false;
}

void login::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Tuser->setFocus();
}

bool login::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are handled; every other event goes on as usual.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == Tuser && enter) {
        tpasswd->setFocus();
        return true;
    }
    if (watched == tpasswd && enter) {
        Cmdok->setFocus();
        return true;
    }
    if (watched == Cmdok && enter) {
        Cmdok_Click();
        return true;
    }
    // Escape on the OK button exits the program, just as the exit button does.
    if (watched == Cmdok && key == Qt::Key_Escape) {
        cmdexit_Click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void login::Cmdok_Click() { checkuser(); }

void login::cmdexit_Click() { platform::endProgram(); }

void login::checkuser()
{
    const QString name = Tuser->text().trimmed();
    const QString password = tpasswd->text().trimmed();
    jet::Recordset rs;
    bool found = false;
    // A NUL character (pasted) can't stand in a statement; no stored name holds one.
    if (!name.contains(QChar::Null) && !password.contains(QChar::Null)) {
        try {
            rs = app::db.OpenRecordset(QStringLiteral("user"), jet::dbOpenDynaset);
            // The values are quoted, so an apostrophe typed in either box is
            // only a character of a name that doesn't exist.
            rs.FindFirst(QStringLiteral("sysname=") + sql::text(name) + QStringLiteral("And syspword=") + sql::text(password));
            found = !rs.NoMatch();
        } catch (const jet::DbError& e) {
            ui::reportDbFailure(e);  // the file locked by another program, for one
            Tuser->setFocus();
            return;
        }
    }
    // A NUL in either box counts as not found and gets the same message as a wrong name or
    // password.
    if (!found) {
        ui::MsgBox(QStringLiteral("用戶名或口令有錯,請重輸"), 48);
        rs.Close();
        Tuser->setFocus();
        return;
    }
    // The stored name, not the typed one, becomes the current user.
    app::curuser = rs.Field(QStringLiteral("sysname")).toString();
    app::loginok = 1;
    // Columns r0 to r24 switch the 25 menu entries listed in rights::entryOf; a right that comes
    // with no value disables its entry.
    for (int n = 0; n < 25; ++n) {
        const QVariant right = rs.Field(QStringLiteral("r%1").arg(n));
        menu::instance()->setEntryEnabled(rights::entryOf[n], right.isValid() && right.toBool());
    }
    rs.Close();
    // Taken before close(), which deletes this window.
    menu* main = menu::instance();
    close();
    main->show();
}
