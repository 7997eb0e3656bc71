// The look the windows' fixed layout was made and tested for, the same on every platform: Qt's
// Fusion style and a CJK font at a pixel size. Left to the platform, Windows 11 brings its own
// widget style (Qt 6.7 and later) and Microsoft YaHei UI at its own size, and the twips layout
// clips texts.
#pragma once

#include <QFont>
#include <QStringList>

// The CJK families the layout font tries, first to last.
QStringList LayoutFontFamilies();

// The CJK families in order of preference, at the layout's pixel size.
QFont LayoutFont();

// Sets the style and the font for the whole application; call once, after QApplication.
void UseLayoutAppearance();
