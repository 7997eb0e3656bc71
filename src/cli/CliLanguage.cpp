#include "cli/CliLanguage.h"

#include "platform/Translations.h"
#include "platform/UserLanguage.h"

QString CliTranslationName() {
    return QStringLiteral("vorlena-lookup_zh_CN");
}

bool SpeakUsersLanguage(QCoreApplication& app, const QStringList& languages) {
    if (!PrefersChinese(languages))
        return false;
    InstallTranslation(app, QStringLiteral("qtbase_zh_CN"), QtTranslationFolders());
    return InstallTranslation(app, CliTranslationName(), ProgramTranslationFolders());
}
