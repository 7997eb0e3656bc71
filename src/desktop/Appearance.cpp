#include "desktop/Appearance.h"

#include <QApplication>
#include <QStyleFactory>

namespace {
// 9 points at 96 dots per inch: the size the layout's control heights were made for.
constexpr int kPixelSize = 12;
} // namespace

QStringList LayoutFontFamilies() {
#ifdef Q_OS_WIN
    // What Simplified-Chinese Windows has, then what a test machine's Wine finds.
    return {QStringLiteral("Microsoft YaHei"), QStringLiteral("SimSun"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei")};
#else
    // The tested build's font first, then the other common CJK families.
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
            QStringLiteral("SimSun")};
#endif
}

QFont LayoutFont() {
    QFont font;
    font.setFamilies(LayoutFontFamilies());
    font.setPixelSize(kPixelSize);
    return font;
}

void UseLayoutAppearance() {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion); // the application owns it
    QApplication::setFont(LayoutFont());
}
