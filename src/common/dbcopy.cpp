#include "dbcopy.h"

#include "database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dbfile {

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// What a failed call of the system met, in the operator's words.
QString systemWords(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盤已滿");
    case EACCES:
    case EPERM:
        return QStringLiteral("本程序的用戶沒有權限");
    case EROFS:
        return QStringLiteral("磁盤只能讀，不能寫");
    case ENOENT:
        return QStringLiteral("文件或文件夾不存在");
    case ENOTDIR:
        return QStringLiteral("路徑中有一段不是文件夾");
    case EISDIR:
        return QStringLiteral("這是一個文件夾");
    case EIO:
        return QStringLiteral("磁盤讀寫出錯");
    case ENAMETOOLONG:
        return QStringLiteral("文件名太長");
    default:
        return QStringLiteral("系統錯誤（代碼 %1）").arg(error);
    }
}

QString lastError() { return systemWords(errno); }

// Why no file can be made in a folder.
QString folderRefusal(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("文件夾 %1 不存在。").arg(folder);
    if (!info.isDir())
        return QStringLiteral("%1 不是文件夾。").arg(folder);
    if (::access(native(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("不能在文件夾 %1 中建立文件：%2。").arg(folder, lastError());
    return QStringLiteral("不能在文件夾 %1 中建立文件。").arg(folder);
}

// A file, or a folder for the names in it, on disk before the next step
// relies on it: a power cut must not leave a rename without its file.
bool flushToDisk(const QString& path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

const char* const sideFiles[] = {"-journal", "-wal", "-shm"};

void removeWithSideFiles(const QString& path)
{
    QFile::remove(path);
    for (const char* suffix : sideFiles)
        QFile::remove(path + QLatin1String(suffix));
}

// An interrupted write of the old file is rolled back by opening it once,
// so that removing its side files loses nothing of it; what is left then
// belongs to no connection.
void settle(const QString& path)
{
    bool any = false;
    for (const char* suffix : sideFiles)
        any = any || QFile::exists(path + QLatin1String(suffix));
    if (!any)
        return;
    try {
        jet::Database d = jet::OpenDatabase(path);
        d.Close();
    } catch (const jet::DbError&) {
        // Not a database it could open: its side files are of no use either.
    }
    for (const char* suffix : sideFiles)
        QFile::remove(path + QLatin1String(suffix));
}

// Others who could write the old file can write the new one.
void keepModeAndGroup(const QString& from, const QString& to)
{
    struct stat st;
    if (::stat(native(from).constData(), &st) != 0)
        return;
    ::chmod(native(to).constData(), st.st_mode & 07777);
    if (::chown(native(to).constData(), static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Only the file's owner's own groups can be given; the mode still holds.
    }
}

// What an earlier copy into the target, stopped before its rename, left:
// the half-made file and its engine's journal.
const QString partial = QStringLiteral(".partial-");

// The longest name, in bytes, a file of that folder may have.
qsizetype nameMax(const QString& folder)
{
    const long max = ::pathconf(native(folder).constData(), _PC_NAME_MAX);
    return max > 0 ? max : 255;
}

// The start of the names of the target's half-made copies: its own name,
// cut short where that, the copy's mark and its journal's would not fit in
// a name.
QString partialMark(const QFileInfo& target)
{
    const qsizetype room = nameMax(target.absolutePath()) - native(partial).size() - 6 - qsizetype(std::strlen("-journal"));
    QString name = target.fileName();
    while (!name.isEmpty() && native(name).size() > room)
        name.chop(1);
    return name + partial;
}

void removeLeftovers(const QFileInfo& target)
{
    const QDir folder = target.absoluteDir();
    const QString mark = partialMark(target);
    static const QRegularExpression own(QStringLiteral("^[A-Za-z0-9]{6}(-journal|-wal|-shm)?$"));
    for (const QString& name : folder.entryList({mark + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        if (own.match(name.mid(mark.size())).hasMatch())
            QFile::remove(folder.filePath(name));
}

}  // namespace

QString compactOver(const QString& source, const QString& given, const std::function<bool()>& goOn)
{
    // The engine reads a backslash as the separator of folders: so does the target.
    const QString target = QString(given).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(target);
    if (const qsizetype max = nameMax(info.absolutePath()); native(info.fileName()).size() > max)
        return QStringLiteral("無法寫入 %1：文件名太長，最多 %2 個字節。").arg(target).arg(max);
    removeLeftovers(info);
    QString copy;
    {
        // A name of its own beside the target; the compaction makes the file anew.
        QTemporaryFile reserve(info.absoluteDir().filePath(partialMark(info) + QStringLiteral("XXXXXX")));
        if (!reserve.open())
            return QStringLiteral("無法寫入 %1：%2").arg(target, folderRefusal(info.absolutePath()));
        copy = reserve.fileName();
    }
    try {
        jet::CompactDatabase(source, copy, goOn);
    } catch (const jet::DbError& e) {
        removeWithSideFiles(copy);
        // The copy is the only file written: its disk is the full one.
        if (e.code() == SQLITE_FULL)
            return QStringLiteral("無法寫入 %1：%2 所在的磁盤已滿。").arg(target, info.absolutePath());
        return e.message();
    }
    if (info.exists())
        keepModeAndGroup(target, copy);
    if (!flushToDisk(copy)) {
        const QString why = lastError();
        removeWithSideFiles(copy);
        return QStringLiteral("無法寫入 %1：%2").arg(copy, why);
    }
    settle(target);
    if (std::rename(native(copy).constData(), native(target).constData()) != 0) {
        const QString why = lastError();
        removeWithSideFiles(copy);
        return QStringLiteral("無法替換 %1：%2").arg(target, why);
    }
    flushToDisk(info.absolutePath());  // the rename itself
    return QString();
}

QString writeInto(const QString& source, const QString& target,
                  const std::function<void(long long done, long long total)>& pages)
{
    try {
        jet::CopyInto(source, target, pages);
    } catch (const jet::DbError& e) {
        return e.message();
    }
    return QString();
}

namespace {

// A byte-for-byte copy of a file. Empty text when done; otherwise why not.
QString copyBytes(const QString& from, const QString& to, const std::function<bool()>& goOn)
{
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return QStringLiteral("無法讀取 %1：%2。").arg(from, lastError());
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        const QString why = lastError();
        ::close(in);
        return QStringLiteral("無法寫入 %1：%2。").arg(to, why);
    }
    QString failure;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failure = QStringLiteral("無法讀取 %1：%2。").arg(from, lastError());
            break;
        }
        if (got == 0)
            break;
        if (goOn && !goOn()) {
            failure = QStringLiteral("stopped");  // never shown: the operator stopped it
            break;
        }
        for (ssize_t done = 0; done < got && failure.isEmpty();) {
            const ssize_t put = ::write(out, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                failure = QStringLiteral("無法寫入 %1：%2。").arg(to, lastError());
            else
                done += put;
        }
        if (!failure.isEmpty())
            break;
    }
    ::close(in);
    if (::close(out) != 0 && failure.isEmpty())
        failure = QStringLiteral("無法寫入 %1：%2。").arg(to, lastError());
    return failure;
}

// Brings a private copy to the state a start would read: an interrupted
// write taken back, a write-ahead log folded in and ended. Empty text when
// done, or when the copy is no database a start could settle (the check
// tells what is wrong with it); otherwise why the room or the disk did not
// allow it.
QString settle(const QString& copy, const QString& shownAs)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(native(copy).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
    const int code = (db ? sqlite3_extended_errcode(db) : rc) & 0xFF;
    sqlite3_close_v2(db);
    const QString folder = QFileInfo(copy).absolutePath();
    switch (rc == SQLITE_OK ? SQLITE_OK : code) {
    case SQLITE_FULL:
        return QStringLiteral("無法整理 %1 的副本：文件夾 %2 所在的磁盤已滿。").arg(shownAs, folder);
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
        return QStringLiteral("無法整理 %1 的副本：文件夾 %2 所在的磁盤讀寫出錯。").arg(shownAs, folder);
    case SQLITE_NOMEM:
        return QStringLiteral("無法整理 %1 的副本：記憶體不足。").arg(shownAs);
    default:
        for (const char* suffix : sideFiles)
            QFile::remove(copy + QLatin1String(suffix));
        return QString();
    }
}

}  // namespace

TakenBackup::TakenBackup(const QString& chosen, const QString& restoredFile, const std::function<bool()>& goOn)
{
    const QFileInfo beside(restoredFile);
    removeLeftovers(beside);
    {
        QTemporaryFile reserve(beside.absoluteDir().filePath(partialMark(beside) + QStringLiteral("XXXXXX")));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            why = folderRefusal(beside.absolutePath());
            return;
        }
        copy = reserve.fileName();
    }
    for (const char* suffix : {"", "-journal", "-wal"}) {
        const QString from = chosen + QLatin1String(suffix);
        if (*suffix && !QFileInfo(from).isFile())
            continue;
        if (const QString failed = copyBytes(from, copy + QLatin1String(suffix), goOn); !failed.isEmpty()) {
            why = failed;
            return;
        }
    }
    why = settle(copy, chosen);
}

TakenBackup::~TakenBackup()
{
    if (!copy.isEmpty())
        removeWithSideFiles(copy);
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa, sb;
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace dbfile
