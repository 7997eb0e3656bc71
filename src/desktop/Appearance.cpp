#include "desktop/Appearance.h"

#include <QApplication>
#include <QStyleFactory>

namespace {
// 9 points at 96 dots per inch: the size the layout's control heights were made for.
constexpr int kPixelSize = 12;
} // namespace

QFont LayoutFont() {
    QFont font;
    // The tested build's font first, then what Simplified-Chinese Windows has.
    font.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Microsoft YaHei UI"),
                      QStringLiteral("Microsoft YaHei"), QStringLiteral("Source Han Sans SC"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("SimSun")});
    font.setPixelSize(kPixelSize);
    return font;
}

void UseLayoutAppearance() {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion); // the application owns it
    QApplication::setFont(LayoutFont());
}
