// Text rules of the whole program: 1-based positions, space-only trimming, plain numbers.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Qt's own defaults differ from these rules (an empty text "contains" the empty text,
// trimmed() removes tabs and line breaks, toDouble() takes "inf"), so every rule on text
// goes through here.
namespace text {

// Position of the first occurrence of p in t, counted from 1; 0 when absent or t is empty;
// 1 when p is empty and t is not.
qsizetype Pos(QStringView t, QStringView p);
bool Contains(QStringView t, QStringView p);

// First n, last n, or n characters from position s (1-based); fewer when fewer are there.
QString Left(QStringView t, qsizetype n);
QString Right(QStringView t, qsizetype n);
QString Mid(QStringView t, qsizetype s, qsizetype n);
// Everything from position s (1-based) to the end.
QString MidToEnd(QStringView t, qsizetype s);

// The text before / after the first occurrence of p (empty when p is absent).
QString Before(QStringView t, QStringView p);
QString After(QStringView t, QStringView p);

bool StartsWith(QStringView t, QStringView p);

// Removes leading and trailing U+0020 only.
QString Trim(QStringView t);
// Removes leading and trailing spaces, tabs, carriage returns and line feeds: what a copy of
// an address from a chat or a spreadsheet brings along.
QString TrimBlanks(QStringView t);
bool IsBlank(QStringView t);

// Left to right over non-overlapping occurrences; an empty `from` changes nothing.
QString ReplaceAll(QStringView t, QStringView from, QStringView to);

bool IsAsciiDigit(QChar c);
bool IsHexDigit(QChar c);

// Exactly four hexadecimal digits (either case), nothing else: the value of a "\u" escape.
std::optional<char16_t> ParseHex4(QStringView four);

// A whole number written with plain decimal digits only, after trimming spaces; no sign.
std::optional<qint64> ParsePlainWholeNumber(QStringView t);

// A decimal number as text: sign, digits, and a power of ten, so that rounding stays exact.
struct DecimalNumber {
    bool negative = false;
    QString digits;   // at least one digit, may have leading zeros
    int exponent = 0; // value = digits * 10^exponent
};

// The number forms a user would call numeric: optional sign, digits with at most one decimal
// point (digits on at least one side), optional exponent (e or E, optional sign, digits).
// Surrounding spaces are allowed; nothing else.
std::optional<DecimalNumber> ParseDecimalNumber(QStringView t);

// The number times ten, rounded to a whole number halfway away from zero, as a signed
// decimal integer text without leading zeros ("-0" never appears).
QString TenthsRounded(const DecimalNumber& n);

// Compares two signed decimal integer texts as produced by TenthsRounded.
int CompareIntegerTexts(const QString& a, const QString& b);

} // namespace text
