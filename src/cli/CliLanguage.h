// The command line speaks the user's language: Simplified Chinese for a user who reads
// Chinese, English (the sources' own) otherwise.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The command line's own translation, "vorlena-lookup_zh_CN".
QString CliTranslationName();

// When `languages` (UserInterfaceLanguages) prefer Chinese, installs the command line's
// Chinese texts and Qt's own (its option parser's headings and complaints) for `app`. True
// when the command line's were installed.
bool SpeakUsersLanguage(QCoreApplication& app, const QStringList& languages);
