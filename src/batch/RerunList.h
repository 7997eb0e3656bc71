// The URL list beside a batch's workbook that holds the addresses left undone, for the next run.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// "<workbook name>_未完成.txt" beside the workbook; a name that ends with "_未完成" already (a
// run cut short) is not marked twice.
QString RerunListPath(const QString& workbookPath);

// One address a line, UTF-8 without a byte-order mark, CR LF. Characters beyond ASCII are
// written percent-encoded, so that the list reads the same as UTF-8 and as code page 936 and
// asks for the same page; an address with a comma is quoted, so that it stays one item.
QByteArray RerunListBytes(const QStringList& addresses);

// Writes the list beside the workbook, replacing an older list of that name in one step; the
// list's path, or empty when it could not be written.
QString WriteRerunList(const QString& workbookPath, const QStringList& addresses);
