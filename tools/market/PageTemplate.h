// The marketplace's page templates: "{{name}}" stands for a value the page is filled with.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

// Every "{{name}}" replaced by its value, inserted as it is (the caller escapes). No value
// (and the name in `missing`) when the template names a value that is not given.
std::optional<QString> FillTemplate(const QString& page, const QHash<QString, QString>& values,
                                    QString* missing);

// The text as a JavaScript string body: ASCII letters, digits and harmless punctuation stay,
// everything else (quotes, backslash, "<", non-ASCII) becomes a "\u" escape with lower-case hex
// digits, as marketplace pages carry names.
QString JavaScriptEscaped(const QString& text);
