/*
 * Lists the folders to search and installs the first translation that loads from them. Both lists
 * start from the program's own folder, so the application object must exist before they are asked
 * for.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

QString BesideTheProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
}

} // namespace

QStringList ProgramTranslationFolders() {
    return {BesideTheProgram(), QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                QStringLiteral("/../share/vorlena/translations"))};
}

QStringList QtTranslationFolders() {
    return {BesideTheProgram(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool InstallTranslation(QCoreApplication& app, const QString& name, const QStringList& folders) {
    auto* translator = new QTranslator(&app);
    for (const QString& folder : folders) {
        if (translator->load(name, folder))
            return QCoreApplication::installTranslator(translator);
    }
    // Nothing loaded; without this the empty translator would stay with `app` until the
    // application ends.
    delete translator;
    return false;
}
