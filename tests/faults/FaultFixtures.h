// What the fault tests share: one rule table, one offer page, one published catalogue, and
// the main window on the test's own loopback servers.
#pragma once

#include "CatalogueEncoder.h"
#include "app/Form1.h"
#include "platform/CodePage936.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"
#include "support/WindowRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

inline const QByteArray kRuleTablePath = QByteArrayLiteral("/soft/qomra/get_lm2.asp");
inline const QByteArray kPrefixPath = QByteArrayLiteral("/soft/qomra/qomra_f1.txt");
inline const QByteArray kCategoryPath = QByteArrayLiteral("/soft/qomra/qomra_f2.txt");
inline const QByteArray kOfferPath = QByteArrayLiteral("/market-a.vorlena.test/offer/1001.html");

// Markers as a page carries them: the identifier after "cid": up to the next ",".
inline QByteArray RuleTableAnswer(const QString& extraPairs = QString()) {
    return EncodeCodePage936(u"qomra#0#<meta offer#5#\"cid\":#6#,#7#\"subject\":\"#8##9#\"#10#"_qs +
                             extraPairs);
}

inline QByteArray OfferPage(const QByteArray& idBytes, const QByteArray& nameBytes) {
    return "<html><meta offer><script>var d={\"cid\":" + idBytes + ",\"subject\":\"" + nameBytes +
           "\"};</script></html>";
}

inline QByteArray OfferPage() {
    return OfferPage("5001", EncodeCodePage936(u"真丝连衣裙"_qs));
}

inline const QString kName = u"商品名：真丝连衣裙"_qs;
inline const QString kPath = u"商品类目：服装==>女装==>连衣裙"_qs;
inline const QString kLeafOnly = u"商品类目：连衣裙"_qs;
inline const QString kNotFound = u"商品类目：没找到该商品类目"_qs;
inline const QString kNoIdentifier = u"商品类目：找CID 错误！"_qs;

inline PublishedCatalogue Catalogue() {
    return CatalogueEncoder().Publish(
        {{1, u"5001"_qs, u"服装^女装^连衣裙"_qs}, {2, u"5002"_qs, u"服装^男装^衬衫"_qs}});
}

// The main window as the user finds it after start-up, on the given settings and limits.
struct StartedWindow : WindowRig {
    // `browser`: where the browser program is reached; none: no program (a hand-off declines).
    StartedWindow(Settings s, Timing t, BrowserLink* browser = nullptr)
        : WindowRig(std::move(s), t) {
        Open(browser).LeaveBusyState();
        form->show();
    }
};
