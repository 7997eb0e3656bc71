/*
 * Runs short Python scripts in a child process and turns their output into Qt values, so a written
 * workbook can be compared with what openpyxl finds in it. One script prints the whole content as
 * a single JSON object, whose keys ReadXlsx looks up by name. The other copies one archive member
 * to standard output. The calls block for at most 60 seconds, and failures come back in the
 * result.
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
out["sheetValues"], out["frozen"], out["filter"], out["bold"] = {}, {}, {}, {}
for sheet in wb.worksheets:
    cells = {}
    bold = []
    for row in sheet.iter_rows():
        for c in row:
            if c.value is not None:
                cells[c.coordinate] = c.value if isinstance(c.value, str) else repr(c.value)
                if c.font is not None and c.font.b:
                    bold.append(c.coordinate)
    out["sheetValues"][sheet.title] = cells
    out["frozen"][sheet.title] = sheet.freeze_panes or ""
    out["filter"][sheet.title] = sheet.auto_filter.ref or ""
    out["bold"][sheet.title] = bold
print(json.dumps(out))
)");

// A value that is not a JSON string becomes an empty string, which is why the script sends text
// for everything read this way.
QMap<QString, QString> ToMap(const QJsonObject& object) {
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toString());
    return map;
}

} // namespace

// QMap iterates in sorted key order, as text: "A10" comes before "A2".
QStringList CellListing(const QMap<QString, QString>& values) {
    QStringList lines;
    for (auto it = values.begin(); it != values.end(); ++it)
        lines << it.key() + u'=' + it.value();
    return lines;
}

// Callers must look at `error` first: when it is set, the other members are still empty.
XlsxContent ReadXlsx(const QString& path) {
    XlsxContent content;
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), kScript, path});
    // waitForFinished is false both when Python could not start and when it ran too long. The exit
    // code means something only after a normal exit.
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        // Python's own traceback explains a bad workbook, while errorString explains a process
        // that did not start.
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
    const QJsonObject sheets = out.value(u"sheetValues").toObject();
    for (auto it = sheets.begin(); it != sheets.end(); ++it)
        content.sheetValues.insert(it.key(), ToMap(it.value().toObject()));
    content.frozenAt = ToMap(out.value(u"frozen").toObject());
    content.filterRange = ToMap(out.value(u"filter").toObject());
    const QJsonObject bold = out.value(u"bold").toObject();
    for (auto it = bold.begin(); it != bold.end(); ++it) {
        QStringList cells;
        for (const auto& cell : it.value().toArray())
            cells << cell.toString();
        content.boldCells.insert(it.key(), cells);
    }
    const QJsonObject widths = out.value(u"widths").toObject();
    for (auto it = widths.begin(); it != widths.end(); ++it)
        content.columnWidths.insert(it.key(), it.value().toDouble());
    return content;
}

// The arguments go to Python as a list, without a shell, so blanks and Chinese in the path need no
// quoting. An empty result can mean a failure or an empty part.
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
