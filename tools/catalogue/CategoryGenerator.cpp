/*
 * Makes up category rows for a given count and seed. It first builds a tree of upper paths, then
 * joins a random one with a random leaf name and a random identifier until there are enough rows.
 * Every choice comes from one sequence, so adding, dropping or moving a draw, or editing a word
 * list, changes the rows that follow.
 */
#include "CategoryGenerator.h"
#include "DeterministicSequence.h"

#include <QSet>

namespace {

using Sequence = DeterministicSequence;

struct Vocabulary {
    // The literals are joined before the split, so each but the last must end in a space, or two
    // words would run together.
    QStringList tops =
        QStringLiteral(
            "女装 男装 鞋靴 箱包皮具 母婴用品 童装 玩具 美妆个护 家居日用 家纺布艺 家具 厨房用品 "
            "食品饮料 数码电子 家用电器 办公文教 运动户外 汽车用品 五金工具 包装材料 工业品 "
            "农业园艺 宠物用品 饰品配件 医药保健 灯饰照明 建材装修 礼品工艺")
            .split(u' ');
    QStringList materials =
        QStringLiteral(
            "棉质 真丝 不锈钢 塑料 实木 陶瓷 玻璃 竹制 硅胶 皮革 亚麻 羊毛 铝合金 纸质 树脂 "
            "帆布 尼龙 橡胶 铁艺 藤编 水晶 珍珠 纯铜 碳纤维 牛津布 加绒 防水 便携 迷你 儿童 "
            "复古 日式 北欧 欧式 中式 韩版 大号 加厚 折叠 多功能 一次性 智能 手工 创意")
            .split(u' ');
    QStringList nouns =
        QStringLiteral(
            "杯 盘 碗 架 盒 袋 垫 帽 鞋 衫 裤 裙 灯 锅 刷 瓶 罐 筐 桶 包 伞 表 镜 梳 扣 夹 "
            "绳 网 椅 凳 桌 柜 床 枕 被 毯 帘 钟 笔 本 尺 刀 铲 勺 壶 锁 链 环 贴 膜 套 线")
            .split(u' ');
    // "-" means no suffix, one choice in eight.
    QStringList suffixes = QStringLiteral("- 套装 配件 用品 系列 组合 专区 其他").split(u' ');

    QString Pick(const QStringList& list, Sequence& seq) const {
        return list[seq.Below(int(list.size()))];
    }

    // Material and noun, perhaps a suffix: 棉质, 杯 and 套装 give 棉质杯套装. About one name in twelve gets
    // a second material and noun after a backslash.
    QString Name(Sequence& seq) const {
        // One draw per statement: the order of the operands of "+" is unspecified.
        QString name = Pick(materials, seq);
        name += Pick(nouns, seq);
        if (const QString suffix = Pick(suffixes, seq); suffix != u"-")
            name += suffix;
        if (seq.Below(12) == 0) { // some levels list two kinds, as "服装\鞋帽" does
            name += u'\\';
            name += Pick(materials, seq);
            name += Pick(nouns, seq);
        }
        return name;
    }
};

} // namespace

QList<CategoryRow> GenerateCategories(int count, quint64 seed) {
    Sequence seq(seed);
    const Vocabulary words;
    // A fixed tree of upper paths, so that thousands of categories share their prefixes.
    QStringList uppers;
    // The 28 top words give 336 paths of two levels and 1344 of three, and about half of the
    // latter get a fourth. With the leaf added, a row has three to five levels.
    for (const QString& top : words.tops) {
        for (int second = 0; second < 12; ++second) {
            const QString two = top + u'^' + words.Name(seq);
            uppers.append(two + u'^');
            for (int third = 0; third < 4; ++third) {
                const QString three = two + u'^' + words.Name(seq);
                uppers.append(three + u'^');
                if (seq.Below(2) == 0) {
                    const QString four = words.Name(seq);
                    uppers.append(three + u'^' + four + u'^');
                }
            }
        }
    }
    QList<CategoryRow> rows;
    rows.reserve(count);
    QSet<QString> ids;
    QSet<QString> paths;
    int line = 0;
    while (rows.size() < count) {
        // 4 to 10 digits. The first is drawn from 1 to 9, so no identifier starts with a zero.
        const int digits = 4 + seq.Below(7);
        QString id = QString::number(1 + seq.Below(9));
        while (id.size() < digits)
            id += QChar(u'0' + seq.Below(10));
        QString path = uppers[seq.Below(int(uppers.size()))];
        path += words.Name(seq);
        // A repeated identifier or path is thrown away and drawn again. The line number rises only
        // for accepted rows, so lines run from 1 to `count` without gaps.
        if (ids.contains(id) || paths.contains(path))
            continue;
        ids.insert(id);
        paths.insert(path);
        rows.append({++line, id, path});
    }
    return rows;
}
