/*
 * Works out the user's languages from the system or the environment, and decides from such a list
 * between Chinese and not. Both steps compare only the lower-case code in front of the first
 * separator.
 */
#include "platform/UserLanguage.h"

#include <QLocale>
#include <QtGlobal>

namespace {

// "zh_CN.UTF-8" → "zh", "en-US" → "en", "C.UTF-8" → "c".
QString LanguageCode(const QString& name) {
    qsizetype end = 0;
    while (end < name.size() && name.at(end) != u'_' && name.at(end) != u'-' &&
           name.at(end) != u'.' && name.at(end) != u'@')
        ++end;
    return name.left(end).toLower();
}

[[maybe_unused]] bool IsCLocale(const QString& name) {
    const QString code = LanguageCode(name);
    return name.isEmpty() || code == u"c" || code == u"posix";
}

} // namespace

QStringList UserInterfaceLanguages() {
#ifdef Q_OS_WIN
    return QLocale::system().uiLanguages();
#else
    QString messages;
    // A variable that is set but empty counts as not set, and the next one is tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        messages = qEnvironmentVariable(name);
        if (!messages.isEmpty())
            break;
    }
    // gettext passes LANGUAGE over in the C locale: a script that sets LC_ALL=C reads English.
    if (IsCLocale(messages))
        return {QStringLiteral("C")};
    QStringList languages = qEnvironmentVariable("LANGUAGE").split(u':', Qt::SkipEmptyParts);
    // The locale goes last, as the fallback behind LANGUAGE.
    languages << messages;
    return languages;
#endif
}

// With "de", "zh_CN", "en_US" German is skipped and the answer is true; an empty list gives false.
bool PrefersChinese(const QStringList& languages) {
    for (const QString& language : languages) {
        const QString code = LanguageCode(language);
        if (code == u"zh")
            return true;
        if (code == u"en" || code == u"c" || code == u"posix")
            return false;
    }
    return false;
}
