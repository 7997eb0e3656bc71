/*
 * Hands a workbook to a Python child process and turns what it prints into Qt types. ReadXlsx runs
 * an openpyxl script that prints the sheets, cells and widths as one JSON object, while XlsxPart
 * copies a single archive member unparsed. Both block until the child ends, for at most a minute.
 */
#include "XlsxReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// Debian's own interpreter: the python3 first on PATH may lack the Debian openpyxl package.
const QString kPython = QStringLiteral("/usr/bin/python3");

const QString kScript = QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
out = {"sheets": wb.sheetnames, "active": ws.title, "values": {}, "types": {}}
for row in ws.iter_rows():
    for c in row:
        if c.value is not None:
            out["values"][c.coordinate] = c.value if isinstance(c.value, str) else repr(c.value)
            out["types"][c.coordinate] = c.data_type
out["widths"] = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
print(json.dumps(out))
)");

// toString() gives an empty string for anything that is not a JSON string.
QMap<QString, QString> ToMap(const QJsonObject& object) {
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

// The order is that of strings, so A10 comes before A2.
QStringList CellListing(const QMap<QString, QString>& values) {
    QStringList lines;
    for (auto it = values.begin(); it != values.end(); ++it)
        lines << it.key() + u'=' + it.value();
    return lines;
}

XlsxContent ReadXlsx(const QString& path) {
    XlsxContent content;
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), kScript, path});
    // Also false when the interpreter could not be started; errorString() then has the reason,
    // while a Python traceback arrives on standard error.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        content.error =
            u"openpyxl could not read the file (apt-get install python3-openpyxl): "_qs +
            QString::fromUtf8(python.readAllStandardError()) + python.errorString();
        return content;
    }
    const QJsonObject out = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    content.activeSheet = out.value(u"active").toString();
    for (const auto& sheet : out.value(u"sheets").toArray())
        content.sheets << sheet.toString();
    content.values = ToMap(out.value(u"values").toObject());
    content.types = ToMap(out.value(u"types").toObject());
    const QJsonObject widths = out.value(u"widths").toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        content.columnWidths.insert(it.key(), it.value().toDouble());
    return content;
}

// Empty when the child fails, for example because the archive has no such part.
QString XlsxPart(const QString& path, const QString& part) {
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\n"
                                          "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1])"
                                          ".read(sys.argv[2]))"),
                           path, part});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return {};
    return QString::fromUtf8(python.readAllStandardOutput());
}
