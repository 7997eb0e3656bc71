/*
 * Converts between the tab-separated table text and its rows. The parser cuts one line at a time
 * off the front of the bytes and gathers errors instead of stopping, so a single run reports each
 * bad line while the good ones still become rows. The writer checks nothing it is given.
 */
#include "CategoryTable.h"

#include <QStringDecoder>

namespace {

QString ErrorAt(int line, const QString& what) {
    return QStringLiteral("line %1: ").arg(line) + what;
}

} // namespace

CategoryTable ParseCategoryTable(const QByteArray& utf8) {
    CategoryTable table;
    QStringList errors;
    QByteArrayView rest(utf8);
    // Left in place, the mark would hide a "#" that opens the first line.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    int line = 0;
    while (!rest.isEmpty()) {
        ++line;
        const qsizetype eol = rest.indexOf('\n');
        QByteArrayView raw = eol < 0 ? rest : rest.first(eol);
        rest = eol < 0 ? QByteArrayView() : rest.sliced(eol + 1);
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty() || raw.startsWith('#'))
            continue;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString content = decoder.decode(raw);
        if (decoder.hasError()) {
            errors << ErrorAt(line, QStringLiteral("not valid UTF-8"));
            continue;
        }
        const qsizetype tab = content.indexOf(u'\t');
        if (tab < 0) {
            errors << ErrorAt(line, QStringLiteral("expected an identifier, a tab and a path"));
            continue;
        }
        // Only the first tab splits: "12", tab, "A", tab, "B" gives the path "A", tab, "B".
        table.rows.append({line, content.first(tab), content.sliced(tab + 1)});
    }
    table.error = errors.join(u'\n');
    return table;
}

QByteArray WriteCategoryTable(const QList<CategoryRow>& rows) {
    QByteArray out;
    for (const CategoryRow& row : rows)
        out += row.identifier.toUtf8() + '\t' + row.path.toUtf8() + '\n';
    return out;
}
