/*
 * Turns a table of categories into the two texts the client reads: prefix entries
 * "i<index>d<text>" and records "<identifier>*i<index>d<text>#". Publish checks the rows, sorts
 * them, numbers the distinct upper paths and encodes each part with EncodeText. Errors are
 * gathered over all passes instead of stopping at the first, and a single one leaves both files
 * empty. Every encoded text is decoded again with the client's decoder before it counts as good.
 */
#include "CatalogueEncoder.h"

#include "lookup/CatalogueText.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <QHash>

#include <algorithm>

namespace {

// "#" becomes "'#' (U+0023)"; a character that cannot be printed is named by its code alone.
QString Describe(QChar c) {
    const QString code = QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return c.isPrint() ? QStringLiteral("'%1' (%2)").arg(c, code) : code;
}

// Identifier and path go into one arg() call and `what` is appended afterwards, so a "%1" inside
// any of them is not taken for a placeholder.
QString RowError(const CategoryRow& row, const QString& what) {
    return QStringLiteral("line %1: category %2 \"%3\": ")
               .arg(row.line)
               .arg(row.identifier, row.path) +
           what;
}

bool IsDigits(const QString& s) {
    return !s.isEmpty() &&
           std::all_of(s.begin(), s.end(), [](QChar c) { return text::IsAsciiDigit(c); });
}

// Guards against the encoder and the client's decoder drifting apart; never expected to fire.
QString DriftError() {
    return QStringLiteral("internal error: the encoded text does not decode back");
}

struct Prefix {
    int index = 0;
    int line = 0; // earliest table line that uses it
    // Position in the sorted rows of the row on that line; error messages take its identifier and
    // path.
    qsizetype rowAt = 0;
};

} // namespace

bool CatalogueEncoder::SurvivesCodePage936(char16_t unit) {
    // A reference into the table, so the answer is stored for next time: -1 not yet tried, 0 lost,
    // 1 kept. With 65536 places every char16_t is a valid index.
    signed char& known = m_survives[unit];
    if (known < 0) {
        const QString one(QChar{unit});
        known = DecodeCodePage936(EncodeCodePage936(one)) == one ? 1 : 0;
    }
    return known == 1;
}

bool CatalogueEncoder::CanStand(char16_t unit, TextKind kind) {
    // Holds for the character after an escape as well, so an escape character in a path can only
    // be written shifted.
    if (unit == kCatalogueEscape)
        return false;
    if (kind == TextKind::Leaf && (unit == u'#' || unit == u'*'))
        return false; // "#" ends the record; "*" could fake an identifier's end
    if (kind == TextKind::Prefix && unit == u'i')
        return false; // "i" ends the entry
    return SurvivesCodePage936(unit);
}

// Writes at most two units per character. The shift depends on the previous plain character, not
// on the previous written one, because that is what the decoder has at hand by then; the first
// character has none and uses 0.
CatalogueEncoder::EncodedText CatalogueEncoder::EncodeText(QStringView plain, TextKind kind) {
    EncodedText out;
    out.text.reserve(plain.size() * 2);
    for (qsizetype k = 0; k < plain.size(); ++k) {
        const char16_t unit = plain[k].unicode();
        const int running = k == 0 ? 0 : CatalogueRunningDigit(plain[k - 1].unicode());
        const int shifted = CatalogueCode(unit) - kCatalogueBaseShift - running;
        // The lower bound is that of a signed 16-bit number; a character whose code falls below it
        // is left to the escaped form.
        if (shifted >= -32768 && CanStand(CatalogueUnit(shifted), kind)) {
            out.text += QChar(CatalogueUnit(shifted));
        } else if (CanStand(unit, kind)) {
            // Escaping does not hide a delimiter, since records are cut before they are decoded.
            // Hence the plain character must pass the same test.
            out.text += QChar(kCatalogueEscape);
            out.text += QChar(unit);
        } else {
            return {QString(), k};
        }
    }
    return out;
}

PublishedCatalogue CatalogueEncoder::Publish(const QList<CategoryRow>& rows) {
    QList<QPair<int, QString>> errors; // line, message
    QHash<QString, int> lineOfId;
    for (const CategoryRow& row : rows) {
        // An identifier that is not a number is not remembered, so repeating it gives this error
        // again and not the one for duplicates.
        if (!IsDigits(row.identifier))
            errors.append(
                {row.line, RowError(row, QStringLiteral("the identifier must be decimal digits"))});
        else if (lineOfId.contains(row.identifier))
            errors.append(
                {row.line, RowError(row, QStringLiteral("identifier already given on line %1")
                                             .arg(lineOfId.value(row.identifier)))});
        else
            lineOfId.insert(row.identifier, row.line);
        // Checked apart from the identifier, so one row can give two errors. "A^^B", "A^" and an
        // empty path all yield an empty piece.
        if (row.path.split(u'^').contains(QString()))
            errors.append(
                {row.line,
                 RowError(row, QStringLiteral("the path is empty or has an empty level"))});
    }

    QList<CategoryRow> sorted = rows;
    // Length before text puts 9 before 10 and 10 before 100, which comparing the text alone would
    // not.
    std::stable_sort(sorted.begin(), sorted.end(), [](const CategoryRow& a, const CategoryRow& b) {
        if (a.identifier.size() != b.identifier.size())
            return a.identifier.size() < b.identifier.size();
        return a.identifier < b.identifier;
    });

    // Upper paths keep their closing "^", so that prefix and leaf together give the path.
    QHash<QString, Prefix> prefixes;
    QStringList prefixOrder;
    for (qsizetype r = 0; r < sorted.size(); ++r) {
        const CategoryRow& row = sorted[r];
        // "A^B^C" gives the upper path "A^B^" and the leaf "C". Without a "^", lastIndexOf returns
        // -1 and the upper path is empty; all such rows share one entry with no text.
        const QString upper = row.path.left(row.path.lastIndexOf(u'^') + 1);
        auto it = prefixes.find(upper);
        if (it == prefixes.end()) {
            prefixes.insert(upper, {int(prefixOrder.size()) + 1, row.line, r});
            prefixOrder.append(upper);
        } else if (row.line < it->line) {
            it->line = row.line;
            it->rowAt = r;
        }
    }

    // `pathIndex` counts from 0 in the whole path, the message from 1. An upper path begins its
    // row's path, so its index fits as it is; a leaf's index needs the leaf's start added.
    auto refusal = [](const CategoryRow& row, qsizetype pathIndex, const char* file) {
        return RowError(row, QStringLiteral("the character %1 at position %2 can stand in the %3 "
                                            "file neither shifted nor escaped")
                                 .arg(Describe(row.path[pathIndex]))
                                 .arg(pathIndex + 1)
                                 .arg(QLatin1String(file)));
    };

    QString prefixText;
    for (const QString& upper : std::as_const(prefixOrder)) {
        const Prefix& prefix = prefixes[upper];
        const EncodedText encoded = EncodeText(upper, TextKind::Prefix);
        if (encoded.refusedAt >= 0)
            errors.append(
                {prefix.line, refusal(sorted[prefix.rowAt], encoded.refusedAt, "prefix")});
        else if (DecodeCatalogueText(encoded.text) != upper)
            errors.append({prefix.line, RowError(sorted[prefix.rowAt], DriftError())});
        prefixText += u'i' + QString::number(prefix.index) + u'd' + encoded.text;
    }
    prefixText += u'i'; // the last entry is read only when an "i" follows it

    QString categoryText;
    for (const CategoryRow& row : std::as_const(sorted)) {
        const qsizetype leafAt = row.path.lastIndexOf(u'^') + 1;
        const EncodedText encoded =
            EncodeText(QStringView(row.path).sliced(leafAt), TextKind::Leaf);
        if (encoded.refusedAt >= 0)
            errors.append({row.line, refusal(row, leafAt + encoded.refusedAt, "category")});
        else if (DecodeCatalogueText(encoded.text) != QStringView(row.path).sliced(leafAt))
            errors.append({row.line, RowError(row, DriftError())});
        // Identifier 12 with prefix 3 gives "12*i3d", the leaf and "#". Each upper path was
        // entered above, so operator[] finds it and inserts nothing.
        categoryText += row.identifier + u"*i" +
                        QString::number(prefixes[row.path.left(leafAt)].index) + u'd' +
                        encoded.text + u'#';
    }

    PublishedCatalogue out;
    if (!errors.isEmpty()) {
        // The errors come from separate passes over rows, prefixes and leaves. Sorting by line
        // gives the table's order, and stability keeps the order of the passes within a line.
        std::stable_sort(errors.begin(), errors.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QStringList messages;
        for (const auto& e : std::as_const(errors))
            messages.append(e.second);
        out.error = messages.join(u'\n');
        return out;
    }
    out.prefixFile = EncodeCodePage936(prefixText);
    out.categoryFile = EncodeCodePage936(categoryText);
    // Characters were tried singly so far; this shows that they also survive side by side in the
    // finished bytes.
    if (DecodeCodePage936(out.prefixFile) != prefixText ||
        DecodeCodePage936(out.categoryFile) != categoryText) {
        return {
            {}, {}, 0, QStringLiteral("internal error: code page 936 changed the encoded text")};
    }
    out.prefixCount = int(prefixOrder.size());
    return out;
}
