// Qt's own texts (the message boxes' buttons, the file dialog) in Simplified Chinese, as
// every other text of the program is.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// Where qtbase_zh_CN.qm is looked for, in order: "translations" beside the program (the
// Windows install folder), then Qt's own translations folder.
QStringList QtTranslationFolders();

// Installs Qt's Chinese texts for `app` (which owns them); false when no folder holds them,
// and the English ones stay.
bool LoadQtChineseTexts(QCoreApplication& app);
