#include "batch/RerunList.h"

#include "batch/FileSpreadsheet.h"
#include "platform/ReplaceFile.h"

#include <QDir>
#include <QFileInfo>

QString RerunListPath(const QString& workbookPath) {
    const QFileInfo workbook(workbookPath);
    QString stem = workbook.completeBaseName();
    const QString mark = QString::fromUtf16(kUnfinishedMark);
    if (stem.endsWith(mark))
        stem.chop(mark.size());
    return workbook.absoluteDir().absoluteFilePath(stem + mark + u".txt");
}

QByteArray RerunListBytes(const QStringList& addresses) {
    QByteArray bytes;
    for (const QString& address : addresses) {
        QByteArray line;
        for (const char32_t c : address.toUcs4()) {
            const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
            line += c < 0x80 ? utf8 : utf8.toPercentEncoding();
        }
        if (line.contains(','))
            line = '"' + line + '"';
        bytes += line + "\r\n";
    }
    return bytes;
}

QString WriteRerunList(const QString& workbookPath, const QStringList& addresses) {
    const QString path = RerunListPath(workbookPath);
    // A file of its own, readable as any new file in that folder, like the workbook beside it.
    const QByteArray bytes = RerunListBytes(addresses);
    return ReplaceWithNewFile(path, {bytes}, NewFileRights::AsTheFolderGives) ? path : QString();
}
