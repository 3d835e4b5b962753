// Database initialisation: a database in use goes back to a new installation's state.
#include "app.h"
#include "dbfile.h"
#include "fit.h"
#include "form3.h"
#include "recordset.h"
#include "operator.h"
#include "testsupport.h"
#include "workwatch.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Tables the initialisation must bring back to a new file's content; SetUp puts a row in every one
// of them, and the first test compares each with a newly created database.
const QStringList emptiedTables = {"user", "department", "doors", "key",  "datakq",
                                   "data", "faka",       "people", "dfaka", "dpeople"};
// Tables the initialisation must leave as they are; SetUp adds a row to cjtype, owt and dataPT,
// and the first test checks those rows are still there.
const QStringList keptTables = {"cjtype", "owt", "dataPT", "fakapt", "dfakapt", "datakqPT", "peoplept"};

// Every row of a table as text, in a stable order.
QStringList dump(jet::Database& db, const QString& table)
{
    QStringList rows;
    // The table name is joined into the SQL unquoted, so only the fixed names in the lists above
    // are passed here.
    jet::Recordset rs = db.OpenRecordset("select * from " + table, jet::dbOpenDynaset);
    for (; !rs.Eof(); rs.MoveNext()) {
        QStringList fields;
        for (const QString& name : rs.FieldNames()) {
            const QVariant v = rs.Field(name);
            // An invalid QVariant stands for a null field and is written "<null>", so a null and
            // an empty text never compare equal.
            fields << name + "=" + (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        rows << fields.join("|");
    }
    // Sorting removes the engine's row order from the result, so two databases holding the same
    // rows in a different order dump alike.
    rows.sort();
    return rows;
}

class Initialisation : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        // The statements below run through app::db, so the shared database must be open before the
        // loop.
        ProgramFolderTest::SetUp();
        openSharedDb();
        // A row goes into each emptied table and into three kept ones, and the system rows the
        // initialisation rewrites get other values, so each test can tell what was wiped from what
        // was kept.
        for (const char* s : {
                 "insert into user (sysname,syspword,usersetting) values ('ann','pw',true)",
                 "insert into department values ('東座')",
                 "insert into doors (地址,namedr1) values ('3','front')",
                 "insert into key (id,value) values (1,'k')",
                 "insert into datakq (卡號,日期) values ('000001',#2026-12-01#)",
                 "insert into data (卡號,日期,時間,地址,flag) values ('000001',#2026-12-01#,#08:00:00#,3,1)",
                 "insert into faka (地址,卡號,物理卡號,ctrl_state1,ctrl_state2) values ('3','000001','0000012345',0,0)",
                 "insert into people (卡號,姓名) values ('000001','陳')",
                 "insert into dfaka (地址,卡號) values (3,'000002')",
                 "insert into dpeople (卡號,姓名) values ('000002','李')",
                 "insert into cjtype values (1,'08:30')",
                 "insert into owt (上班時間) values (#08:00:00#)",
                 "insert into dataPT (姓名) values ('陳')",
                 "update system set zhi=4,detail='Old Co' where name='串口號'",
                 "update system set zhi=5,detail='19200,n,8,1' where name='通訊設置'",
                 "update system set zhi=99 where name='輸入緩沖區' or name='輸出緩沖區' or name='發卡机'",
             })
            app::db.Execute(s);
    }

    // Runs the initialisation with the company name typed, answering the question.
    void initialise(const QString& company, int answer = ui::vbYes)
    {
        // The answer is queued before the click, because Command1_Click asks its question inside
        // the call.
        dialogs.answer(answer);
        // The watch records the work notices shown while it lives; they are copied into
        // noticesSeen before it goes out of scope.
        testsupport::WorkWatch watch;
        Form3 w;
        // Each value the bar takes is appended, so a test checks the whole sequence of steps and
        // not only the last one.
        QObject::connect(w.Pro, &QProgressBar::valueChanged, [this](int v) { progress.push_back(v); });
        w.Text1->setText(company);
        w.Command1_Click();
        // Read after the click returns, to check the bar is hidden again; isVisibleTo answers even
        // though the window itself is never shown.
        progressShownAfter = w.Pro->isVisibleTo(&w);
        noticesSeen = watch.seen;
    }

    // The whole content of the database, table by table.
    QStringList everything(const QString& except = QString())
    {
        jet::Database db = openDb();
        QStringList all;
        // "system" is dumped last; except leaves one table out, for a test that dropped it and so
        // cannot dump it.
        for (const QString& t : emptiedTables + keptTables + QStringList{"system"})
            if (t != except)
                all << t + ": " + dump(db, t).join("; ");
        return all;
    }

    std::vector<int> progress;
    // Starts true, so a check that it is false passes only once initialise has really read the
    // bar.
    bool progressShownAfter = true;
    QStringList noticesSeen;
};

TEST_F(Initialisation, LeavesTheStateOfANewInstallationWithTheCompanyNameTyped)
{
    // The apostrophe checks that the company name is quoted when stored, and neither cut short nor
    // refused.
    const QString company = "O'Brien & Co";
    initialise(company);
    ASSERT_EQ(dialogs.messages.size(), 1u);  // the question, and nothing after it
    EXPECT_EQ(dialogs.messages[0].prompt, "此操作將初始化所有系統數据庫,\r\n\r\n繼續嗎？");
    EXPECT_EQ(dialogs.messages[0].style, 4 + 48 + 256);  // Enter answers No

    // The reference is a file made by the same creation a new installation uses; only the company
    // name, kept in the detail of the 串口號 row, is set to match.
    const QString freshPath = file("fresh.mdb");
    ASSERT_TRUE(dbfile::createDatabaseFile(freshPath));
    jet::Database fresh = jet::OpenDatabase(freshPath);
    // The doubled quote is SQL's escape for the apostrophe, so the reference holds exactly
    // "O'Brien & Co".
    fresh.Execute("update system set detail=" + QString("'O''Brien & Co'") + " where name='串口號'");
    jet::Database db = openDb();
    for (const QString& t : emptiedTables + QStringList{"system"}) {
        SCOPED_TRACE(t.toStdString());
        EXPECT_EQ(dump(db, t), dump(fresh, t));
    }
    fresh.Close();

    // Besides matching the reference, user holds one row: SetUp's operator ann is gone.
    EXPECT_EQ(count("user"), 1);
    EXPECT_EQ(scalar("select detail from system where name='串口號'").toString(), company);
    // SetUp's cjtype row, read back under its column names, is untouched.
    EXPECT_EQ(dump(db, "cjtype"), QStringList{"采集類型=1|采集時間=08:30"});
    EXPECT_EQ(count("owt"), 1);
    EXPECT_EQ(count("dataPT"), 1);
    // Twelve steps, each reported once, in order.
    EXPECT_EQ(progress, std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_FALSE(progressShownAfter);
    EXPECT_EQ(noticesSeen, QStringList{"正在初始化數據庫，請稍候…"});
}

TEST_F(Initialisation, TheDefaultOperatorHoldsEveryYesNoColumn)
{
    initialise("");
    jet::Database db = openDb();
    // A table-type recordset gives the columns in table order, so indexes 2 to 31 are the 30
    // columns after name and password.
    jet::Recordset rs = db.OpenRecordset("user", jet::dbOpenTable);
    ASSERT_FALSE(rs.Eof());
    const QStringList names = rs.FieldNames();
    ASSERT_EQ(names.size(), 32);
    EXPECT_EQ(rs.Field("sysname").toString(), "brivel");
    EXPECT_EQ(rs.Field("syspword").toString(), "brivel");
    for (int i = 2; i < 32; ++i)
        EXPECT_TRUE(rs.Field(i).toBool()) << names[i].toStdString();
    // An empty company name is stored as empty text, not as null.
    const QVariant detail = scalar("select detail from system where name='串口號'");
    EXPECT_TRUE(detail.isValid());
    EXPECT_EQ(detail.toString(), "");
}

TEST_F(Initialisation, AnsweringNoOrRunningTwiceChangesNothingFurther)
{
    const QStringList before = everything();
    // Answering No must leave every table, system included, exactly as dumped, and must never move
    // the bar.
    initialise("New Co", ui::vbNo);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(progress.empty());

    initialise("New Co");
    const QStringList once = everything();
    // Answered Yes, the content differs from SetUp's; a second run on initialised data then gives
    // the same content again.
    EXPECT_NE(once, before);
    initialise("New Co");
    EXPECT_EQ(everything(), once);
}

// The question left at its default, as Enter answers it, wipes nothing; the
// progress bar, shown and hidden, moves none of the window's controls.
TEST_F(Initialisation, ByTheButtonTheDefaultAnswerKeepsEverythingAndNothingMoves)
{
    const QStringList before = everything();
    Form3 w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Reads the geometry of both buttons and the text box at each call, so it can be sampled while
    // the work runs.
    const auto places = [&w] { return testsupport::placesOf(&w, {w.Command1, w.Command2, w.Text1}); };
    const QList<QRect> at = places();
    testsupport::typeOver(w.Text1, "New Co");
    testsupport::click(w.Command1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(everything(), before);

    QList<QList<QRect>> whileRunning;
    // One sample per progress step, that is, while the bar is shown during the run.
    QObject::connect(w.Pro, &QProgressBar::valueChanged, [&] { whileRunning << places(); });
    dialogs.answer(ui::vbYes);
    testsupport::click(w.Command1);
    EXPECT_NE(everything(), before);
    // Without samples the loop below would pass on nothing.
    ASSERT_FALSE(whileRunning.isEmpty());
    for (const QList<QRect>& running : whileRunning)
        EXPECT_EQ(running, at);
    EXPECT_EQ(places(), at);
}

TEST_F(Initialisation, AFailureHalfWayLeavesTheDatabaseAsItWas)
{
    // One of the last tables gone: every statement before it has run when it fails.
    openDb().Execute("drop table dpeople");
    // dpeople no longer exists, so it is left out; every other table, system included, must be
    // unchanged after the failure.
    const QStringList before = everything("dpeople");
    initialise("New Co");
    // The question, then the failure message.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.last().startsWith("數據庫初始化失敗，數據庫未作任何改動。")) << dialogs.last().toStdString();
    EXPECT_EQ(dialogs.messages[1].style, 16);
    EXPECT_FALSE(progressShownAfter);

    // Every statement before the missing table had already run, so unchanged content shows they
    // were all undone together.
    EXPECT_EQ(everything("dpeople"), before);
    EXPECT_EQ(count("user", "sysname='ann'"), 1);
    EXPECT_EQ(count("user", "sysname='brivel'"), 1);  // the schema's operator, not a second one
}

}  // namespace
