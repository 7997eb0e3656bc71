#include "DemoMarket.h"
#include "CompanionService.h"
#include "tools/StandInOptions.h"

#include "BuildSettings.h"
#include "fetch/FetchPage.h"
#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "lookup/ProductFields.h"
#include "lookup/TextExtraction.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"
#include "support/TestRig.h"
#include "tools/StandInHttp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Sets just the two fetch times; the other fields keep what Timing starts with.
Timing GenerousTiming() {
    using namespace std::chrono_literals;
    Timing t;
    t.shortFetch = 5s;
    t.normalFetch = 10s;
    return t;
}

// One of the three texts is enough. The page must already be decoded, because the market sends GBK
// bytes.
bool LooksRestricted(const QString& page) {
    return page.contains(u"访问受限了") || page.contains(u"请提交验证码后继续") ||
           page.contains(QString::fromUtf16(build_settings::SecurityCheckHost));
}

// Shows the verification page until the client holds the cookie that the check hands out.
const QString RestrictedOffer = QStringLiteral("628450017307");
// Domain B answers this id with a script redirect, domain A with the offer itself, so the id also
// has a row in offerPagesCarryTheMarkers_data.
const QString RedirectOffer = QStringLiteral("628450017308");

} // namespace

class DemoMarketTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_state;
    std::unique_ptr<CompanionService> m_service;
    std::unique_ptr<DemoMarket> m_market;
    std::unique_ptr<AppRig> m_client;
    // Entries 5 to 7 and 11 to 13 are two marker triples for the category identifier, and 8 to 10
    // the triple for the name. Within a triple come the section start, the text before the value
    // and the text after it.
    RuleTable m_rules;

    QString Address(const QString& domain, const QString& id) const {
        return (domain == u"b" ? m_market->BaseUrlB() : m_market->BaseUrlA()) + u"/offer/" + id +
               u".html";
    }
    QString Fetch(const QString& address) {
        return FetchPage(m_client->context, address, FetchMode::NormalWait)
            .value_or(QStringLiteral("<refused>"));
    }
    HttpExchange Get(const QString& address, bool follow = true) {
        return HttpGet(m_client->rig.http.Manager(), QUrl(address), follow);
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_state.isValid());
        m_market = std::make_unique<DemoMarket>(
            LoopbackMarketOptions(QStringLiteral(VORLENA_MARKET_PAGES_DIR)));
        QString error;
        QVERIFY2(m_market->Start(&error), qPrintable(error));

        m_service = std::make_unique<CompanionService>(LoopbackServiceOptions(
            QStringLiteral(VORLENA_SERVICE_DATA_DIR),
            m_state.filePath(QStringLiteral("reports.sqlite")), m_market->BaseUrlA()));
        QVERIFY2(m_service->Start(&error), qPrintable(error));

        m_client = std::make_unique<AppRig>(m_service->BaseUrlA(), m_service->BaseUrlB(),
                                            GenerousTiming());
        m_client->rig.settings.marketDomainA = m_market->BaseUrlA().mid(7);
        m_client->rig.settings.marketDomainB = m_market->BaseUrlB().mid(7);
        m_client->rig.settings.securityCheckHost =
            QString::fromUtf16(build_settings::SecurityCheckHost);
        m_rules = FetchRuleTable(m_client->context, 19225121, 192212121);
        QCOMPARE(m_rules[kLastBatchPositionEntry], QStringLiteral("199"));
    }
    void cleanup() {
        m_client.reset();
        m_service.reset();
        m_market.reset();
    }

    void offerPagesCarryTheMarkers_data() {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("triple"); // which marker triple finds it
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // empty: no catalogue record
        QTest::newRow("classic") << "a"
                                 << "628450017301"
                                 << "26616299" << 1 << "无线蓝牙耳机 入耳式降噪运动耳机 超长续航"
                                 << "数码电子==>影音设备==>耳机==>蓝牙耳机";
        QTest::newRow("modern") << "a"
                                << "628450017302"
                                << "53484052" << 2 << "纯棉四件套 全棉床单被套 1.8m床"
                                << "家纺布艺==>床上用品==>四件套==>纯棉四件套";
        QTest::newRow("domain B") << "b"
                                  << "628450017303"
                                  << "50190974" << 1 << "纯棉印花T恤 女 宽松短袖 夏季新款"
                                  << "女装==>T恤==>印花T恤、文化衫";
        QTest::newRow("five levels") << "a"
                                     << "628450017304"
                                     << "30246633" << 2 << "安溪铁观音 清香型 500g 礼盒装"
                                     << "食品饮料==>茶叶==>乌龙茶==>铁观音==>清香型";
        QTest::newRow("unknown identifier") << "a"
                                            << "628450017305"
                                            << "50099999" << 1 << "不锈钢保温杯 大容量 316内胆"
                                            << "";
        QTest::newRow("non-numeric identifier") << "a"
                                                << "628450017306"
                                                << "XCAT2091" << 1 << "混批小商品 地摊货源 一件代发"
                                                << "";
        QTest::newRow("redirect target on A") << "a"
                                              << "628450017308"
                                              << "88790156" << 2 << "USB-C 快充数据线 1m 尼龙编织"
                                              << "数码电子==>手机配件==>数据线";
    }
    void offerPagesCarryTheMarkers() {
        QFETCH(QString, domain);
        QFETCH(QString, id);
        QFETCH(QString, identifier);
        QFETCH(int, triple);
        QFETCH(QString, name);
        QFETCH(QString, path);

        const HttpExchange raw = Get(Address(domain, id));
        QCOMPARE(raw.status, 200);
        QCOMPARE(raw.headers.value("content-type"), QByteArray("text/html; charset=GBK"));
        QCOMPARE(EncodeCodePage936(DecodeCodePage936(raw.body)), raw.body);
        QVERIFY(raw.body.toLower().contains("charset=gbk"));

        const QString page = Fetch(Address(domain, id));
        QVERIFY(page.contains(m_rules[kGenuinePageEntry]));
        QVERIFY(!LooksRestricted(page));
        QVERIFY(page.contains(u"<h1") && page.contains(name.toHtmlEscaped()));
        const QString first = ExtractByRuleMarkers(page, m_rules, kCategoryIdEntries);
        const QString second = ExtractByRuleMarkers(page, m_rules, kSecondCategoryIdEntries);
        QCOMPARE(first, triple == 1 ? identifier : QString());
        if (triple == 2)
            QCOMPARE(second, identifier);

        const QString cut = ExtractByRuleMarkers(page, m_rules, kProductNameEntries);
        QVERIFY2(cut.contains(u"\\u"), qPrintable(cut)); // the page carries the name escaped
        QCOMPARE(DecodeUnicodeEscapes(cut), std::optional<QString>(name));

        QCOMPARE(IsNumericText(identifier), identifier != u"XCAT2091");
        const CatalogueTexts catalogue = FetchCatalogueFiles(m_client->context);
        const CategoryLookup lookup =
            LookupCategoryPath(identifier, catalogue.prefixText, catalogue.categoryText);
        QCOMPARE(lookup.found, !path.isEmpty());
        QCOMPARE(lookup.path, path);
        QVERIFY(m_client->rig.handOff.addresses.isEmpty());
    }

    // Offers that need verification or redirect are skipped, as their answers may depend on the
    // cookie or the domain.
    void bothDomainsServeTheSameOffers() {
        for (const DemoOffer& offer : m_market->Offers()) {
            if (offer.access != DemoOffer::Access::Open)
                continue;
            QCOMPARE(Fetch(Address(QStringLiteral("b"), offer.id)),
                     Fetch(Address(QStringLiteral("a"), offer.id)));
        }
    }

    void restrictedOfferTurnsNormalAfterTheCookie() {
        const QString address = Address(QStringLiteral("a"), RestrictedOffer);
        // The fetch sees the restriction and hands the address to the browser window.
        QCOMPARE(Fetch(address), QString());
        QCOMPARE(m_client->rig.handOff.addresses, QStringList{address});

        const HttpExchange restricted = Get(address);
        const QString page = DecodeCodePage936(restricted.body);
        QVERIFY(page.contains(u"访问受限了"));
        QVERIFY(!page.contains(m_rules[kGenuinePageEntry]));
        // A forged cookie does not pass.
        QNetworkRequest forged{QUrl(address)};
        forged.setRawHeader("Cookie", "vl_check=1");
        QVERIFY(DecodeCodePage936(Await(m_client->rig.http.Manager().get(forged)).body)
                    .contains(u"访问受限了"));

        // The verification page's button: its form, as the browser would submit it.
        const QRegularExpression action(
            QStringLiteral("<form action=\"([^\"]+)\" method=\"get\">\\s*"
                           "<input type=\"hidden\" name=\"back\" value=\"([^\"]+)\">"));
        const QRegularExpressionMatch form = action.match(page);
        QVERIFY2(form.hasMatch(), qPrintable(page));
        QCOMPARE(form.captured(2), u"/offer/" + RestrictedOffer + u".html");
        QUrl submit(m_market->BaseUrlA() + form.captured(1));
        submit.setQuery(u"back=" + QString::fromLatin1(QUrl::toPercentEncoding(form.captured(2))));
        const HttpExchange passed = Get(submit.toString());
        QCOMPARE(passed.status, 200);
        QCOMPARE(passed.finalUrl, QUrl(address)); // back at the offer
        QVERIFY(DecodeCodePage936(passed.body).contains(m_rules[kGenuinePageEntry]));

        const QString normal = Fetch(address);
        QVERIFY(normal.contains(m_rules[kGenuinePageEntry]));
        QCOMPARE(ExtractByRuleMarkers(normal, m_rules, kCategoryIdEntries),
                 QStringLiteral("1044642"));
        QCOMPARE(m_client->rig.handOff.addresses.size(), 1);

        // Another client without the cookie still meets the check.
        QNetworkAccessManager other;
        UseNoProxy(other);
        QVERIFY(DecodeCodePage936(HttpGet(other, QUrl(address)).body).contains(u"访问受限了"));
    }

    // The back values are written as they travel, percent-encoded. Just the first row names an
    // offer page on the site itself; the others must lead to the start page.
    void verificationReturnsOnlyToOfferPages_data() {
        QTest::addColumn<QByteArray>("back");
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("offer") << QByteArray("%2Foffer%2F628450017307.html")
                               << QByteArray("/offer/628450017307.html");
        QTest::newRow("other site") << QByteArray("http%3A%2F%2Fevil.test%2F") << QByteArray("/");
        QTest::newRow("scheme-relative")
            << QByteArray("%2F%2Fevil.test%2Foffer%2F1.html") << QByteArray("/");
        // Decoded, %0D%0A is a line break, which would begin a new header line if it were copied
        // into Location.
        QTest::newRow("header injection")
            << QByteArray("%2Foffer%2F1.html%0D%0ASet-Cookie%3A%20x%3D1") << QByteArray("/");
        QTest::newRow("other page") << QByteArray("%2Fmember%2Fhome.htm") << QByteArray("/");
        QTest::newRow("none") << QByteArray() << QByteArray("/");
    }
    // Redirects are not followed, because the 302 answer and its headers are what is tested. The
    // cookie is expected for each row, also where the return path is replaced by "/".
    void verificationReturnsOnlyToOfferPages() {
        QFETCH(QByteArray, back);
        QFETCH(QByteArray, location);
        const HttpExchange pass = Get(
            m_market->BaseUrlA() + u"/punish/pass.htm?back=" + QString::fromLatin1(back), false);
        QCOMPARE(pass.status, 302);
        QCOMPARE(pass.headers.value("location"), location);
        QVERIFY(pass.headers.value("set-cookie").startsWith("vl_check="));
    }

    void scriptRedirectReachesTheOfferOnlyInABrowser() {
        const QString address = Address(QStringLiteral("b"), RedirectOffer);
        const QString page = Fetch(address);
        QVERIFY(!page.isEmpty());
        QVERIFY(!page.contains(m_rules[kGenuinePageEntry]));
        QVERIFY(!LooksRestricted(page));
        QVERIFY(m_client->rig.handOff.addresses.isEmpty());
        const QString target = ExtractByMarkers(
            page, QString(), QStringLiteral("window.location.replace(\""), QStringLiteral("\""));
        QCOMPARE(target, Address(QStringLiteral("a"), RedirectOffer));
        const QString offer = Fetch(target);
        QCOMPARE(ExtractByRuleMarkers(offer, m_rules, kSecondCategoryIdEntries),
                 QStringLiteral("88790156"));
    }

    void signInPage() {
        const QString signin = m_market->BaseUrlA() + u"/member/signin.htm";
        const QString page = Fetch(signin);
        QVERIFY(page.contains(u"<form action=\"/member/signin.htm\" method=\"post\">"));
        QVERIFY(!page.contains(m_rules[kGenuinePageEntry]));
        QVERIFY(!LooksRestricted(page));
        QVERIFY(m_client->rig.handOff.addresses.isEmpty());
        const QString home = m_market->BaseUrlA() + u"/member/home.htm";
        QVERIFY(Fetch(home).contains(u"您还没有登录"));

        const HttpExchange empty =
            HttpPostForm(m_client->rig.http.Manager(), QUrl(signin), "loginId=&password=x");
        QVERIFY(DecodeCodePage936(empty.body).contains(u"账号登录"));
        const HttpExchange done =
            HttpPostForm(m_client->rig.http.Manager(), QUrl(signin), "loginId=demo&password=x");
        QCOMPARE(done.finalUrl, QUrl(home));
        QVERIFY(DecodeCodePage936(done.body).contains(u"您已登录"));
        QVERIFY(Fetch(home).contains(u"您已登录"));
    }

    // Guards against false alarms: a harmless page that held one of the restriction texts would be
    // taken for a restricted one. The list includes a missing offer and an unknown path, whose
    // error pages must stay clear of those texts as well.
    void normalPagesNeverLookRestricted() {
        QStringList addresses{m_market->BaseUrlA() + u"/",
                              m_market->BaseUrlB() + u"/index.htm",
                              m_market->BaseUrlA() + u"/member/signin.htm",
                              m_market->BaseUrlA() + u"/member/home.htm",
                              m_market->BaseUrlA() + u"/offer/1.html",
                              m_market->BaseUrlA() + u"/nothing"};
        for (const DemoOffer& offer : m_market->Offers()) {
            // Leaves out just the offers behind the check; redirecting ones stay in and must look
            // normal on both domains.
            if (offer.access != DemoOffer::Access::Verify) {
                addresses << Address(QStringLiteral("a"), offer.id)
                          << Address(QStringLiteral("b"), offer.id);
            }
        }
        for (const QString& address : addresses) {
            const QString page = Fetch(address);
            QVERIFY2(!page.isEmpty(), qPrintable(address));
            QVERIFY2(!LooksRestricted(page), qPrintable(address));
        }
        QVERIFY(m_client->rig.handOff.addresses.isEmpty());
        QCOMPARE(Get(m_market->BaseUrlA() + u"/offer/1.html").status, 404);
        // The listing links every demo address.
        const QString index = Fetch(m_market->BaseUrlA() + u"/");
        for (const auto& [note, address] : m_market->DemoAddresses())
            QVERIFY2(index.contains(u"href=\"" + address + u'"'), qPrintable(address));
    }

    // Compares the list file with the market's offers. Its addresses use the built-in market
    // domains, not the loopback ones of the running market.
    void demoUrlListMatchesTheOffers() {
        QFile file(QStringLiteral(VORLENA_DEMO_URL_LIST));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Empty parts are skipped, so a final line break adds no entry. A carriage return would
        // stay on its line and fail the exact comparison below.
        const QStringList lines =
            DecodeCodePage936(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), m_market->Offers().size());
        const QString domainA = QString::fromUtf16(build_settings::MarketDomainA);
        const QString domainB = QString::fromUtf16(build_settings::MarketDomainB);
        for (const QString& line : lines) {
            QVERIFY(line.startsWith(u"http://"));
            QVERIFY(line.contains(u"offer/"));
            const OfferId id = OfferIdFromUrl(line);
            QVERIFY(!id.isNumberZero);
            const auto offer = std::find_if(m_market->Offers().cbegin(), m_market->Offers().cend(),
                                            [&id](const DemoOffer& o) { return o.id == id.text; });
            QVERIFY2(offer != m_market->Offers().cend(), qPrintable(line));
            const QString domain = offer->demoDomain == u"b" ? domainB : domainA;
            QCOMPARE(line, u"http://" + domain + u"/offer/" + offer->id + u".html");
        }
    }
};

// Provides an application object without a GUI, which Qt's networking needs for its event loop.
QTEST_GUILESS_MAIN(DemoMarketTest)
#include "DemoMarketTest.moc"
