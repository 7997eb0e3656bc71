// Which language the user reads a program's own texts in.
#pragma once

#include <QStringList>

// The user's interface languages, most wanted first: on Windows the user's UI languages;
// elsewhere as gettext reads them: LANGUAGE, then the messages' locale (LC_ALL, LC_MESSAGES or
// LANG, the first that is set), and only "C" when that locale is C or POSIX (or none is set).
QStringList UserInterfaceLanguages();

// True when the first of `languages` ("zh_CN.UTF-8", "zh-Hans-CN", "en_US", "C", …) that
// names English, Chinese or the C locale names Chinese; other languages are passed over.
bool PrefersChinese(const QStringList& languages);
