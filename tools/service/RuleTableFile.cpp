/*
 * Turns the UTF-8 rule file into index and value pairs, and joins such pairs into one
 * "#"-separated answer. A line is split at its first tab, its placeholders are filled in, and the
 * finished value is checked before it is kept. Reading stops at the first error, but entries read
 * before it stay in the result, so `error` must be looked at first.
 */
#include "RuleTableFile.h"

#include "platform/CodePage936.h"

#include <QSet>
#include <QStringDecoder>

#include <optional>

namespace {

// Two digits at most, so the value cannot overflow: "42" gives 4, then 4 * 10 + 2. "0" passes here
// but fails the caller's range.
std::optional<int> ReadIndex(const QString& text) {
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Replaces every "${NAME}"; false (with the name) for one it does not know.
bool Substitute(QString& value, const QHash<QString, QString>& placeholders, QString* unknown) {
    // In "a${X}b" with X = 1, `open` is 1 and `close` 4; `out` becomes "a1", `from` 5, and the
    // tail "b" follows. Inserted text is not searched again, so a "${" in it stays.
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = value.indexOf(u"${", from);
        if (open < 0)
            break;
        const qsizetype close = value.indexOf(u'}', open + 2);
        if (close < 0) {
            *unknown = value.mid(open);
            return false;
        }
        const QString name = value.mid(open + 2, close - open - 2);
        const auto it = placeholders.constFind(name);
        if (it == placeholders.constEnd()) {
            *unknown = name;
            return false;
        }
        out += value.mid(from, open - from) + *it;
        from = close + 1;
    }
    value = out + value.mid(from);
    return true;
}

} // namespace

RuleTableFile ReadRuleTableFile(const QByteArray& utf8,
                                const QHash<QString, QString>& placeholders) {
    RuleTableFile file;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        file.error = QStringLiteral("the file is not UTF-8");
        return file;
    }
    // A byte order mark left here would spoil the first line's index or its leading "#".
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    QSet<int> seen;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString where = u"line " + QString::number(i + 1) + u": ";
        const qsizetype tab = line.indexOf(u'\t');
        const std::optional<int> index = ReadIndex(tab < 0 ? line : line.left(tab));
        if (tab < 0 || !index || *index < 1 || *index > 99) {
            file.error = where + u"expected an index from 1 to 99, a tab and the value";
            return file;
        }
        if (seen.contains(*index)) {
            file.error = where + u"index " + QString::number(*index) + u" appears twice";
            return file;
        }
        seen.insert(*index);
        QString value = line.mid(tab + 1);
        QString unknown;
        if (!Substitute(value, placeholders, &unknown)) {
            file.error = where + u"unknown placeholder " + unknown;
            return file;
        }
        // Checked after substitution, as a placeholder can bring in a "#" too, which would split
        // the value in the answer.
        if (value.contains(u'#')) {
            file.error = where + u"a value cannot hold \"#\"";
            return file;
        }
        // A character the code page lacks does not survive the round trip, so the comparison
        // fails.
        if (DecodeCodePage936(EncodeCodePage936(value)) != value) {
            file.error = where + u"the value cannot be written in code page 936";
            return file;
        }
        file.entries.append({*index, value});
    }
    return file;
}

// Entries (3, "x") and (1, "y") give "qomra#0#x#3#y#1#"; an empty list leaves the sentinel alone.
QString RuleTableAnswer(const QList<QPair<int, QString>>& entries) {
    QString answer = QStringLiteral("qomra#0#");
    for (const auto& [index, value] : entries)
        answer += value + u'#' + QString::number(index) + u'#';
    return answer;
}
