// The text a spreadsheet cell holds, the same whichever file the batch writes.
#pragma once

#include <QString>

// Longest text a cell can hold; longer texts are cut to it.
inline constexpr qsizetype kMaxCellLength = 32767;

// `text` cut to `limit` characters without splitting a surrogate pair.
QString CutToCellLimit(QString text, qsizetype limit = kMaxCellLength);

// `text` with every character that an XML 1.0 document cannot hold (control characters other
// than tab and line breaks, NUL included, lone surrogates, U+FFFE, U+FFFF and the other
// non-characters) replaced by U+FFFD, cut to the cell limit without splitting a pair.
QString SpreadsheetCellText(const QString& text);

// The workbook's own escape: a literal "_xHHHH_" would read back as the character it names,
// so its underscore is written as "_x005F_".
QString EscapeWorkbookText(const QString& text);

// Text for a CSV field: a cell that begins with "=", "+", "-" or "@" gets an apostrophe in
// front, so a spreadsheet program never takes it for a formula.
QString GuardCsvFormula(const QString& text);
