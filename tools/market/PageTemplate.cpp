/*
 * Fills page templates and prepares text for script strings. FillTemplate goes through the page
 * once, copying the text between placeholders, and leaves escaping to its caller, for which
 * JavaScriptEscaped is one of the means.
 */
#include "PageTemplate.h"

std::optional<QString> FillTemplate(const QString& page, const QHash<QString, QString>& values,
                                    QString* missing) {
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = page.indexOf(u"{{", from);
        if (open < 0)
            break;
        const qsizetype close = page.indexOf(u"}}", open + 2);
        if (close < 0) {
            *missing = page.mid(open, 20);
            return std::nullopt;
        }
        const QString name = page.mid(open + 2, close - open - 2);
        const auto it = values.constFind(name);
        if (it == values.constEnd()) {
            *missing = name;
            return std::nullopt;
        }
        out += QStringView(page).mid(from, open - from);
        out += *it;
        // Continues behind the placeholder in the template, never in the output, so braces inside
        // an inserted value are not taken for a placeholder.
        from = close + 2;
    }
    out += QStringView(page).mid(from);
    return out;
}

QString JavaScriptEscaped(const QString& text) {
    QString out;
    // Works on UTF-16 units, as JavaScript strings do: a character beyond U+FFFF becomes two
    // escapes, its surrogate pair.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u' ' || u == u'.' || u == u'-' ||
                           u == u'_' || u == u'/' || u == u':' || u == u',' || u == u'(' ||
                           u == u')' || u == u'+' || u == u'%' || u == u'?' || u == u'=' ||
                           u == u'&';
        if (plain)
            out += c;
        else
            out += u"\\u" + QStringLiteral("%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}
