// Qt's own texts (the message boxes' buttons, the file dialog) in Simplified Chinese, as
// every other text of the program is.
#pragma once

#include "platform/Translations.h"

class QCoreApplication;

// Installs Qt's Chinese texts (qtbase_zh_CN.qm, from QtTranslationFolders) for `app`, which
// owns them; false when no folder holds them, and the English ones stay.
bool LoadQtChineseTexts(QCoreApplication& app);
