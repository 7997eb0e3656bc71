#include "desktop/QtTranslation.h"

#include "platform/Translations.h"

bool LoadQtChineseTexts(QCoreApplication& app) {
    return InstallTranslation(app, QStringLiteral("qtbase_zh_CN"), QtTranslationFolders());
}
