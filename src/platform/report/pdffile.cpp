#include "pdffile.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QSaveFile>
#include <memory>

namespace report {

namespace {

// Why the file can't be written, in the operator's words where the reason
// is one they can act on.
ReportError cannotWrite(const QString& path, const QFileDevice& file)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        return ReportError(QStringLiteral("無法寫入文件：%1\n這是一個資料夾，請另取一個文件名。").arg(shown));
    if (file.error() == QFileDevice::ResourceError)
        return ReportError(QStringLiteral("磁碟已滿，無法寫入文件：%1\n請在 %2 所在的磁碟騰出空間後再試。")
                               .arg(shown, QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    return ReportError(QStringLiteral("無法寫入文件：%1\n%2").arg(shown, file.errorString()));
}

}  // namespace

bool writePdfFile(const PagedReport& report, const QString& path, const PaintProgress& progress)
{
    QSaveFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file);
    // Each page is on the disk before the next is drawn, so a disk that
    // fills stops the save there.
    bool writeFailed = false;
    const PaintProgress written = [&](qint64 done, qint64 total) {
        if (!file.flush() || file.error() != QFileDevice::NoError) {
            writeFailed = true;
            return false;
        }
        return !progress || progress(done, total);
    };
    bool whole = false;
    {
        QPdfWriter writer(&file);
        writer.setTitle(report.layout().title);
        writer.setCreator(QStringLiteral("kestrom"));
        writer.setResolution(report.resolution());
        setUpPage(report.layout(), writer);
        whole = printPages(report, writer, written);
    }
    if (writeFailed || (whole && !file.commit()))
        throw cannotWrite(path, file);
    return whole;  // the temporary file goes with `file` unless committed
}

}  // namespace report
