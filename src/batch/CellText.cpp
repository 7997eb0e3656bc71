/*
 * Makes text fit for a spreadsheet cell. SpreadsheetCellText replaces what XML cannot hold and
 * cuts the result to the limit, while the workbook escape and the CSV guard are separate steps,
 * each needed by one file format only.
 */
#include "batch/CellText.h"

#include <QRegularExpression>

namespace {

bool IsNonCharacter(char32_t c) {
    // The mask catches the last two code points of every plane: 0x1FFFF & 0xFFFE is 0xFFFE, just
    // as for 0xFFFF.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool XmlCanHold(char32_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return !IsNonCharacter(c);
}

} // namespace

QString CutToCellLimit(QString text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    // The limit must be at least 1, because the last kept character is read next.
    qsizetype length = limit;
    // Never leave half a surrogate pair at the cut.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

QString SpreadsheetCellText(const QString& text) {
    QString out;
    out.reserve(std::min(text.size(), kMaxCellLength));
    for (qsizetype i = 0; i < text.size() && out.size() < kMaxCellLength + 1; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair is judged as one code point and replaced by one character, so both halves are
            // consumed together.
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (IsNonCharacter(code)) {
                out += QChar::ReplacementCharacter;
            } else {
                out += c;
                out += text.at(i + 1);
            }
            ++i;
        } else if (c.isSurrogate() || !XmlCanHold(c.unicode())) {
            out += QChar::ReplacementCharacter;
        } else {
            out += c;
        }
    }
    return CutToCellLimit(std::move(out), kMaxCellLength);
}

QString EscapeWorkbookText(const QString& text) {
    // The lookahead leaves the closing underscore unconsumed, so it can open the next match:
    // "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_".
    static const QRegularExpression escapeForm(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(u"_x"))
        return text;
    QString escaped = text;
    escaped.replace(escapeForm, QStringLiteral("_x005F_"));
    return escaped;
}

QString GuardCsvFormula(const QString& text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == u'=' || first == u'+' || first == u'-' || first == u'@')
        return u'\'' + text;
    return text;
}
