/*
 * Looks for Qt's Chinese texts folder by folder and installs the first file that loads.
 */
#include "desktop/QtTranslation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList QtTranslationFolders() {
    return {QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool LoadQtChineseTexts(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    for (const QString& folder : QtTranslationFolders()) {
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder))
            return QCoreApplication::installTranslator(translator);
    }
    // The translator belongs to the application and would otherwise stay until exit with nothing
    // loaded.
    delete translator;
    return false;
}
