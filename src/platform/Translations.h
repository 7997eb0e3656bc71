// Finding and installing translations (.qm files) for a program's texts.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Where the program's own translations are looked for, in order: "translations" beside the
// program (the Windows install folder, the build folder), then ../share/vorlena/translations
// beside its folder (an installation under /usr).
QStringList ProgramTranslationFolders();

// Where Qt's own translations (qtbase_zh_CN.qm) are looked for, in order: "translations"
// beside the program (the Windows install folder), then Qt's own translations folder.
QStringList QtTranslationFolders();

// Installs the translation `name` ("qtbase_zh_CN") from the first of `folders` that holds
// it, owned by `app`; false when none does, and the texts stay as they are.
bool InstallTranslation(QCoreApplication& app, const QString& name, const QStringList& folders);
