#pragma once
// The backup and restore window on a program folder with a few rows, and a
// folder for the backups beside it.
#include "app.h"
#include "form1.h"
#include "recordset.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <map>

inline QByteArray fingerprint(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class Backup : public testsupport::ProgramFolderTest {
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        openSharedDb();
        for (const char* building : {"東方廣場第二座", "海景花園"})
            app::db.Execute(QStringLiteral("insert into department values ('%1')").arg(QString::fromUtf8(building)));
        app::db.Execute("insert into data (卡號,日期,時間,地址,flagIO,flag) values "
                        "('000123',#2026-03-02#,#08:40:00#,7,'鎖一進',1)");
        ASSERT_TRUE(QDir(folder()).mkdir("backups"));
    }
    QString live() const { return file("kestrom.mdb"); }
    QString backups() const { return file("backups"); }
    void open(Form1& w)
    {
        ASSERT_TRUE(w.Form_Load());
        w.show();
    }
    void choose(Form1& w, const QString& folder, const QString& name)
    {
        w.Dir1->setCurrentIndex(w.Dir1Model->index(folder));
        w.Text2->clear();
        QTest::keyClicks(w.Text2, name);
    }
    // The buildings of a database file, as a short mark of which rows it holds.
    static QStringList buildings(const QString& path)
    {
        jet::Database d = jet::OpenDatabase(path);
        QStringList out;
        for (jet::Recordset rs = d.OpenRecordset("select 部門 from department order by 部門"); !rs.Eof(); rs.MoveNext())
            out << rs.Field(0).toString();
        return out;
    }
    QStringList leftovers(const QString& dir) const
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    // Chooses a file in the restore dialog and answers Yes to the question.
    void restore(Form1& w, const QString& chosen)
    {
        dialogs.messages.clear();
        dialogs.chooseFile(chosen);
        dialogs.answer(ui::vbYes);
        QTest::mouseClick(w.Command3, Qt::LeftButton);
    }
    // A database file and the side files beside it, each by its sha256.
    static std::map<QString, QByteArray> fingerprints(const QString& path)
    {
        std::map<QString, QByteArray> out;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            if (QFile::exists(path + suffix))
                out[path + suffix] = fingerprint(path + suffix);
        return out;
    }
};

