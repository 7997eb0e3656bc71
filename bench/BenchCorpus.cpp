/*
 * Builds what the benchmark server hands out: the two catalogue files, the rule table, the version
 * file and the offer pages. A catalogue goes through CatalogueEncoder and comes back with its
 * identifiers; BenchPageCategory picks one of them for page k, and BenchOfferPage writes it where
 * the rule table's markers point. Page text is drawn from one sequence seeded from k alone, so an
 * added or removed draw changes everything drawn after it on that page. The markers and the page
 * layout have to be changed together.
 */
#include "BenchCorpus.h"

#include "CatalogueEncoder.h"
#include "CategoryGenerator.h"
#include "DeterministicSequence.h"
#include "platform/CodePage936.h"

namespace {

using Sequence = DeterministicSequence;

const QStringList& Words() {
    static const QStringList words =
        QStringLiteral(
            "厂家 直销 批发 新款 热卖 爆款 现货 包邮 一件代发 正品 高端 品质 优选 精选 工厂 "
            "源头 货源 定制 加工 外贸 跨境 出口 环保 耐用 轻便 时尚 简约 百搭 舒适 透气 "
            "防滑 保暖 加厚 大容量 多功能 家用 户外 办公 学生 儿童 成人 男女 通用 套装 "
            "颜色 尺码 规格 材质 产地 品牌 型号 包装 重量 库存 价格 起批 发货 物流 售后")
            .split(u' ');
    return words;
}

const QStringList& AttributeNames() {
    static const QStringList attributes =
        QStringLiteral("品牌 货号 材质 颜色 尺码 风格 适用人群 适用季节 产地 是否进口 包装方式 "
                       "重量 规格 加工定制 是否跨境货源 主要下游平台 主要销售地区 上市年份")
            .split(u' ');
    return attributes;
}

// One draw from the sequence for each call; the list must not be empty.
QString Pick(const QStringList& list, Sequence& seq) {
    return list[seq.Below(int(list.size()))];
}

// Words are joined without spaces and may repeat. Each costs one draw.
QString Phrase(Sequence& seq, int words) {
    QString phrase;
    for (int w = 0; w < words; ++w)
        phrase += Pick(Words(), seq);
    return phrase;
}

// Non-ASCII as "\u" escapes with lower-case digits, as the pages' data blocks carry names.
QString Escaped(const QString& text) {
    QString out;
    for (const QChar c : text) {
        // The quote and the backslash are escaped too, as either would break the string literal
        // the text is put into.
        if (c.unicode() < 0x80 && c != u'"' && c != u'\\') {
            out += c;
        } else {
            out += u"\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0');
        }
    }
    return out;
}

// The config block, its "catid", the data block and its "subject" must open exactly as
// BenchRuleTableAnswer spells them. The title stands raw in the keywords and the title element,
// and escaped only in "subject".
QString Head(int k, const QString& id, const QString& category, const QString& title,
             Sequence& seq) {
    QString head = u"<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n"
                   u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">\n"
                   u"<meta name=\"keywords\" content=\"" +
                   title + u",批发,货源\">\n<meta name=\"description\" content=\"" +
                   Phrase(seq, 12) + u"\">\n<title>" + title + u" - Vorlena 批发采购</title>\n";
    for (int s = 0; s < 12; ++s)
        head += u"<link rel=\"stylesheet\" href=\"//style.vorlena.test/css/detail/module-" +
                QString::number(s) + u".css?v=20231" + QString::number(k % 9) + u"\">\n";
    head += u"<style>\n";
    // Adding to 0x100000 keeps each colour at six hex digits without padding.
    for (int rule = 0; rule < 260; ++rule)
        head += u".mod-" + QString::number(rule) + u" .item-" + QString::number(seq.Below(99)) +
                u"{margin:0 " + QString::number(seq.Below(20)) + u"px;padding:" +
                QString::number(seq.Below(12)) + u"px;color:#" +
                QString::number(0x100000 + seq.Below(0xEFFFFF), 16) +
                u";font-size:12px;line-height:18px}\n";
    head += u"</style>\n<script type=\"text/javascript\">\n"
            u"var iDetailConfig = {\"offerid\":\"" +
            id + u"\",\"catid\":\"" + category +
            u"\",\"unit\":\"\\u4ef6\",\"beginAmount\":\"2\",\"isRangePrice\":\"true\","
            u"\"pageType\":\"classic\",\"isTP\":\"true\",\"refPrice\":\"" +
            QString::number(seq.Below(900) + 10) + u".00\"};\nvar iDetailData = {\"subject\":\"" +
            Escaped(title) + u"\",\"companyName\":\"" + Escaped(Phrase(seq, 3) + u"有限公司") +
            u"\",\"priceDisplay\":\"" + QString::number(seq.Below(90) + 1) +
            u".50\"};\n"
            u"</script>\n</head>\n";
    return head;
}

QString AttributeTable(Sequence& seq) {
    QString table = u"<table class=\"attributes-list\">\n"_qs;
    for (const QString& name : AttributeNames())
        table += u"<tr><th class=\"de-feature\">" + name + u"</th><td class=\"de-value\">" +
                 Phrase(seq, 2) + u"</td></tr>\n";
    return table + u"</table>\n";
}

// One of the blocks a page repeats: descriptions, pictures, offers nearby, sku data.
QString Block(int b, Sequence& seq) {
    // The kinds take turns, so a long page holds them in nearly equal numbers and b alone decides
    // the kind.
    switch (b % 4) {
    case 0: {
        QString text = u"<div class=\"desc-paragraph\"><p>"_qs;
        for (int s = 0; s < 6; ++s)
            text += Phrase(seq, 8) + u"，" + Phrase(seq, 5) + u"。";
        return text + u"</p></div>\n";
    }
    case 1: {
        QString pictures = u"<div class=\"desc-pictures\">\n"_qs;
        for (int p = 0; p < 6; ++p)
            pictures += u"<img src=\"//img.vorlena.test/img/ibank/2023/" +
                        QString::number(100 + seq.Below(900)) + u"/" +
                        QString::number(seq.Next() % 1000000000ULL) +
                        u"_1681.jpg\" alt=\"\" width=\"790\" height=\"" +
                        QString::number(400 + seq.Below(600)) + u"\" loading=\"lazy\">\n";
        return pictures + u"</div>\n";
    }
    case 2: {
        QString offers = u"<ul class=\"recommend-offers\">\n"_qs;
        // These identifiers start at 620000000000, while the served offers count up from
        // 610000000000, so the links do not name a page the benchmark fetches.
        for (int o = 0; o < 5; ++o)
            offers += u"<li class=\"offer-item\"><a href=\"/offer/" +
                      QString::number(620000000000ULL + seq.Next() % 1000000ULL) +
                      u".html\" title=\"" + Phrase(seq, 4) + u"\"><span class=\"price\">&yen;" +
                      QString::number(seq.Below(200) + 1) + u".00</span>" + Phrase(seq, 4) +
                      u"</a></li>\n";
        return offers + u"</ul>\n";
    }
    default: {
        // Written without "var", so the rule table's "var iDetailData = {" still matches only the
        // block in the head.
        QString sku = u"<script type=\"text/javascript\">iDetailData.sku.push({"_qs;
        for (int s = 0; s < 8; ++s)
            sku += u"\"" + QString::number(seq.Next() % 100000000ULL) + u"\":{\"canBookCount\":" +
                   QString::number(seq.Below(9999)) + u",\"price\":\"" +
                   QString::number(seq.Below(300) + 1) + u".00\",\"specAttrs\":\"" +
                   Escaped(Phrase(seq, 2)) + u"\"},";
        return sku + u"});</script>\n";
    }
    }
}

} // namespace

BenchCatalogue MakeBenchCatalogue(int count) {
    const PublishedCatalogue published = CatalogueEncoder().Publish(GenerateCategories(count));
    BenchCatalogue catalogue;
    catalogue.error = published.error;
    catalogue.prefixFile = published.prefixFile;
    catalogue.categoryFile = published.categoryFile;
    // Records are "<id>*i<index>d<leaf>#"; the leaf holds no "#", the identifier no "*".
    const QString categories = DecodeCodePage936(published.categoryFile);
    qsizetype start = 0;
    while (start < categories.size()) {
        // Positions count decoded characters, not bytes. For "1234567*i5dABC#" the star is at 7,
        // the identifier is "1234567" and the next record starts at 15. A tail without both marks
        // ends the loop.
        const qsizetype star = categories.indexOf(u'*', start);
        const qsizetype hash = categories.indexOf(u'#', start);
        if (star < 0 || hash < 0)
            break;
        catalogue.identifiers << categories.mid(start, star - start);
        start = hash + 1;
    }
    return catalogue;
}

BenchCatalogue MakeSharedPrefixCatalogue(qsizetype categoryBytes, qsizetype prefixChars) {
    QString upper;
    for (int level = 0; upper.size() < prefixChars; ++level)
        upper += u"共享类目Level" + QString::number(level) + u'^';
    // The loop may overshoot, so the path is cut one short and closed with "^", which gives
    // exactly prefixChars characters. For 10, the first level has 11; it is cut to the 9 of
    // "共享类目Level", and "^" makes 10. The closing "^" also keeps the leaf apart from a level name
    // that was cut.
    upper.truncate(prefixChars - 1);
    upper += u'^';
    // A record is about 20 bytes: its identifier, "*i1d", a four-character leaf and "#".
    const qsizetype count = categoryBytes / 20;
    QList<CategoryRow> rows;
    rows.reserve(count);
    static constexpr QStringView kLeaves[] = {u"连衣裙款", u"保温杯型", u"蓝牙耳机", u"运动鞋码"};
    // 3,800,000 bytes give 190,000 rows, with identifiers 1000000 to 1189999. Leaves repeat after
    // 20 rows, so only the identifier tells such rows apart.
    for (qsizetype k = 0; k < count; ++k) {
        rows.append({int(k + 1), QString::number(1000000 + k),
                     upper + kLeaves[k % 4] + QString::number(k % 10)});
    }
    const PublishedCatalogue published = CatalogueEncoder().Publish(rows);
    BenchCatalogue catalogue;
    catalogue.error = published.error;
    catalogue.prefixFile = published.prefixFile;
    catalogue.categoryFile = published.categoryFile;
    // Taken from the rows without decoding the file, and filled even when publishing failed, so
    // the error has to be looked at first.
    for (const CategoryRow& row : rows)
        catalogue.identifiers << row.identifier;
    return catalogue;
}

// Each entry is its text, "#", its number and "#": "199#89#" is entry 89 holding 199. An entry's
// text therefore cannot contain "#". Entries 5 to 12 must match the text that Head and
// BenchOfferPage write, character for character.
QByteArray BenchRuleTableAnswer() {
    return EncodeCodePage936(
        u"qomra#0#var iDetailConfig = {#5#\"catid\":\"#6#\"#7#var iDetailData = {#8#"
        u"\"subject\":\"#9#\"#10#<div class=\"mod-detail-crumb\"#11#data-catid=\"#12#\"#13#"
        u"http://127.0.0.1:9/soft/qomra/tutorial.htm#14#"
        u"http://127.0.0.1:9/member/signin.htm#17#199#89#"_qs);
}

QByteArray BenchVersionFile() {
    return QByteArrayLiteral("2.0\r\n");
}

// The number must equal the id BenchOfferPage puts into the page for the same k; both add k to
// 610000000000, which needs 64 bits.
QString BenchOfferPath(int k) {
    return u"/market-a.vorlena.test/offer/" + QString::number(610000000000LL + k) + u".html";
}

QString BenchMissingIdentifier(int k) {
    return QString::number(900000000000LL + k);
}

QString BenchPageCategory(const QStringList& identifiers, int k) {
    // Of 200 pages, k = 19, 39 and so on up to 199 carry a missing identifier, 10 in all, and
    // BatchBench expects the other 190 to be found. An empty list makes every page a missing one
    // instead of dividing by zero below.
    if (identifiers.isEmpty() || k % 20 == 19)
        return BenchMissingIdentifier(k);
    // A stride that is prime to any catalogue size of interest visits it evenly.
    return identifiers.at(qsizetype((qint64(k) * 7919 + 13) % identifiers.size()));
}

QByteArray BenchOfferPage(int k, const QString& category, qsizetype bytes) {
    Sequence seq(0xB3C4 + quint64(k));
    const QString id = QString::number(610000000000LL + k);
    const QString title = Phrase(seq, 6);
    QString page = Head(k, id, category, title, seq);
    page += u"<body>\n<div id=\"site-nav\"><span class=\"welcome\">您好，欢迎来到 Vorlena！</span>"
            u"<a href=\"/member/signin.htm\">请登录</a></div>\n"
            u"<div class=\"mod-detail-crumb\" data-catid=\"" +
            category + u"\"><a href=\"/\">首页</a> &gt; <span>商品详情</span></div>\n<h1>" + title +
            u"</h1>\n" + AttributeTable(seq);
    const QString tail = u"<div id=\"footer\">Vorlena 演示市场</div>\n</body>\n</html>\n"_qs;
    // Code page 936 takes two bytes for every character beyond ASCII.
    auto encodedSize = [](const QString& text) {
        qsizetype size = 0;
        for (const QChar c : text)
            size += c.unicode() < 0x80 ? 1 : 2;
        return size;
    };
    qsizetype size = encodedSize(page) + encodedSize(tail);
    // The tail is already counted, so the finished page reaches `bytes` and exceeds it by less
    // than the last block. Blocks are never cut. When head, table and tail alone are long enough,
    // no block is added and the page may be much longer than asked.
    for (int b = 0; size < bytes; ++b) {
        const QString block = Block(b, seq);
        page += block;
        size += encodedSize(block);
    }
    return EncodeCodePage936(page + tail);
}
