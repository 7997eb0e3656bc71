/*
 * Searches, cuts and trims text by 1-based positions, and reads numbers without floating point.
 * Before and After are built on Pos and the cutting functions, so they share its answers for empty
 * texts. For numbers, ParseDecimalNumber keeps the digits as text with a power of ten,
 * TenthsRounded turns that into an integer text, and CompareIntegerTexts orders two such texts, so
 * no step loses precision however long the number is.
 */
#include "platform/Text.h"

#include <algorithm>

namespace text {

qsizetype Pos(QStringView t, QStringView p) {
    if (t.isEmpty())
        return 0;
    if (p.isEmpty())
        return 1;
    if (p.size() > t.size())
        return 0;
    // Pages run to megabytes and are searched for signs they mostly lack: look for the
    // needle's highest unit (rare in markup) with the vectorised character search, then
    // compare. Should candidates come thick, the general search takes over.
    qsizetype key = 0;
    // On a tie the earliest of the highest units stays the key.
    for (qsizetype k = 1; k < p.size(); ++k)
        if (p[k] > p[key])
            key = k;
    const QChar unit = p[key];
    const qsizetype last = t.size() - p.size();
    qsizetype candidates = 0;
    // The key unit of a match cannot stand before index `key`, so the search starts there. With
    // "a{b" the key is 1; a "{" at index 5 means a start at 4, returned as 5.
    qsizetype from = key;
    while (true) {
        const qsizetype at = t.indexOf(unit, from);
        // Past `last` the needle would run over the end of t, and every later candidate would too;
        // this also keeps the slice below in range.
        if (at < 0 || at - key > last)
            return 0;
        if (t.sliced(at - key, p.size()) == p)
            return at - key + 1;
        from = at + 1;
        // Gives up on this method after more than 64 false candidates that come closer than one in
        // 32 units on average. The general search resumes one unit after the start that just
        // failed, so no match is skipped.
        if (++candidates > 64 && candidates * 32 > from) {
            const qsizetype i = t.indexOf(p, from - key, Qt::CaseSensitive);
            return i < 0 ? 0 : i + 1;
        }
    }
}

bool Contains(QStringView t, QStringView p) {
    return Pos(t, p) > 0;
}

QString Left(QStringView t, qsizetype n) {
    if (n <= 0)
        return {};
    return t.first(std::min(n, t.size())).toString();
}

QString Right(QStringView t, qsizetype n) {
    if (n <= 0)
        return {};
    return t.last(std::min(n, t.size())).toString();
}

QString Mid(QStringView t, qsizetype s, qsizetype n) {
    if (n <= 0 || s < 1 || s > t.size())
        return {};
    const qsizetype from = s - 1;
    return t.sliced(from, std::min(n, t.size() - from)).toString();
}

// A start below 1 is moved to 1 here, whereas Mid answers it with an empty text.
QString MidToEnd(QStringView t, qsizetype s) {
    if (s < 1)
        s = 1;
    if (s > t.size())
        return {};
    return t.sliced(s - 1).toString();
}

QString Before(QStringView t, QStringView p) {
    const qsizetype at = Pos(t, p);
    return at > 0 ? Left(t, at - 1) : QString();
}

// With an empty p, Pos gives 1 for a non-empty t, so this returns all of t and Before returns
// nothing.
QString After(QStringView t, QStringView p) {
    const qsizetype at = Pos(t, p);
    return at > 0 ? MidToEnd(t, at + p.size()) : QString();
}

// An empty p is a prefix of every text, the empty one included, where Contains would say no.
bool StartsWith(QStringView t, QStringView p) {
    return Left(t, p.size()) == p;
}

QString Trim(QStringView t) {
    qsizetype b = 0;
    qsizetype e = t.size();
    while (b < e && t[b] == u' ')
        ++b;
    while (e > b && t[e - 1] == u' ')
        --e;
    return t.sliced(b, e - b).toString();
}

QString TrimBlanks(QStringView t) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype b = 0;
    qsizetype e = t.size();
    while (b < e && blank(t[b]))
        ++b;
    while (e > b && blank(t[e - 1]))
        --e;
    return t.sliced(b, e - b).toString();
}

bool IsBlank(QStringView t) {
    // What Trim leaves, without making the copy.
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c == u' '; });
}

QString ReplaceAll(QStringView t, QStringView from, QStringView to) {
    if (from.isEmpty())
        return t.toString();
    QString out;
    out.reserve(t.size());
    qsizetype i = 0;
    while (true) {
        const qsizetype at = t.indexOf(from, i, Qt::CaseSensitive);
        if (at < 0)
            break;
        out += t.sliced(i, at - i);
        out += to;
        // Continues behind the match in t, so text put in from `to` is never searched again.
        i = at + from.size();
    }
    out += t.sliced(i);
    return out;
}

bool IsAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

std::optional<char16_t> ParseHex4(QStringView four) {
    if (four.size() != 4)
        return std::nullopt;
    unsigned value = 0;
    for (QChar c : four) {
        if (!IsHexDigit(c))
            return std::nullopt;
        const char16_t u = c.unicode();
        // Setting bit 0x20 lowers a letter: "F" becomes "f", which gives 15. Only digits reach the
        // first branch, since other characters were refused above.
        const unsigned d = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        value = value * 16 + d;
    }
    return static_cast<char16_t>(value);
}

std::optional<qint64> ParsePlainWholeNumber(QStringView t) {
    const QString s = Trim(t);
    // Leading zeros change nothing, so only the digits after them count against the 18
    // that always fit.
    qsizetype from = 0;
    // Stops at the last character, so "000" still leaves one digit to read as 0.
    while (from + 1 < s.size() && s[from] == u'0')
        ++from;
    if (s.isEmpty() || s.size() - from > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : QStringView(s).sliced(from)) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Reads left to right with one index. "-12.50e1" gives negative, digits "1250" and exponent 1 - 2
// = -1, that is -125.
std::optional<DecimalNumber> ParseDecimalNumber(QStringView t) {
    const QString s = Trim(t);
    qsizetype i = 0;
    const qsizetype n = s.size();
    DecimalNumber out;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        out.negative = s[i] == u'-';
        ++i;
    }
    QString intDigits, fracDigits;
    while (i < n && IsAsciiDigit(s[i]))
        intDigits += s[i++];
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && IsAsciiDigit(s[i]))
            fracDigits += s[i++];
    }
    // A lone "." or sign ends here, while "5." and ".5" pass.
    if (intDigits.isEmpty() && fracDigits.isEmpty())
        return std::nullopt;
    qint64 exponent = 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) {
            negExp = s[i] == u'-';
            ++i;
        }
        if (i >= n || !IsAsciiDigit(s[i]))
            return std::nullopt;
        // The cap also keeps a long exponent from overflowing, while its digits are still consumed
        // for the check that nothing follows.
        while (i < n && IsAsciiDigit(s[i])) {
            // Exponents this large make no difference to any comparison we make.
            exponent = std::min<qint64>(exponent * 10 + (s[i].unicode() - u'0'), 100000);
            ++i;
        }
        if (negExp)
            exponent = -exponent;
    }
    if (i != n)
        return std::nullopt;
    out.digits = intDigits + fracDigits;
    out.exponent = static_cast<int>(exponent - fracDigits.size());
    return out;
}

static QString StripLeadingZeros(const QString& digits) {
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == u'0')
        ++i;
    return digits.mid(i);
}

// Carries through trailing nines: "199" becomes "200", and "99" turns to "00" and gets a 1 in
// front.
static QString AddOne(const QString& digits) {
    QString d = digits.isEmpty() ? QStringLiteral("0") : digits;
    qsizetype i = d.size() - 1;
    while (i >= 0) {
        if (d[i] == u'9') {
            d[i] = u'0';
            --i;
        } else {
            d[i] = QChar(d[i].unicode() + 1);
            return d;
        }
    }
    return QStringLiteral("1") + d;
}

// Moves the decimal point within the digit text. "2.35" is "235" with exponent -2, so one digit is
// dropped: "23" is kept, and the dropped 5 rounds it up to "24".
QString TenthsRounded(const DecimalNumber& n) {
    const qint64 shift = static_cast<qint64>(n.exponent) + 1; // times ten
    QString whole;
    if (shift >= 0) {
        if (shift > 100000)
            whole = n.digits + QString(100000, u'0');
        else
            whole = n.digits + QString(shift, u'0');
    } else {
        const qint64 drop = -shift;
        const qsizetype keep = n.digits.size() - drop;
        // No digit is kept. At exactly 0 the first digit is the tenths of the result: "5e-2" is
        // 0.5 and gives 1, "4e-2" gives 0. Below 0 the value is under a tenth and gives 0.
        if (keep <= 0) {
            whole = QStringLiteral("0");
            if (keep == 0 && n.digits[0] >= u'5')
                whole = QStringLiteral("1");
        } else {
            whole = n.digits.left(keep);
            if (n.digits[keep] >= u'5')
                whole = AddOne(whole);
        }
    }
    whole = StripLeadingZeros(whole);
    // The sign comes after rounding and stripping, so -0.04 ends as "0".
    if (n.negative && whole != u"0")
        whole.prepend(u'-');
    return whole;
}

int CompareIntegerTexts(const QString& a, const QString& b) {
    const bool na = a.startsWith(u'-');
    const bool nb = b.startsWith(u'-');
    if (na != nb)
        return na ? -1 : 1;
    const QString ma = na ? a.mid(1) : a;
    const QString mb = nb ? b.mid(1) : b;
    int magnitude = 0;
    // Without leading zeros the longer text is the larger number, and equal lengths compare digit
    // by digit. For two negatives the result is turned round: "-12" comes before "-3".
    if (ma.size() != mb.size())
        magnitude = ma.size() < mb.size() ? -1 : 1;
    else
        magnitude = ma < mb ? -1 : (ma == mb ? 0 : 1);
    return na ? -magnitude : magnitude;
}

} // namespace text
