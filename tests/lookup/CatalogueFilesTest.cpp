#include "lookup/CatalogueFiles.h"

#include "platform/CodePage936.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QTest>

namespace {
const QByteArray kPrefixPath = QByteArrayLiteral("/soft/qomra/qomra_f1.txt");
const QByteArray kCategoryPath = QByteArrayLiteral("/soft/qomra/qomra_f2.txt");
} // namespace

class CatalogueFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesBothFromHostAInOrder() {
        TestHttpServer hostA;
        TestHttpServer hostB;
        QVERIFY(hostA.Listen());
        QVERIFY(hostB.Listen());
        hostA.Route(kPrefixPath, TestResponse::Ok(EncodeCodePage936(u"i1d服装^i"_qs)));
        hostA.Route(kCategoryPath, TestResponse::Ok(EncodeCodePage936(u"5*i1d男装#"_qs)));
        TestRig rig(TestSettings(hostA.BaseUrl(), hostB.BaseUrl()));

        const CatalogueTexts texts = FetchCatalogueFiles(rig.Fetch());

        QCOMPARE(texts.prefixText, u"i1d服装^i"_qs);
        QCOMPARE(texts.categoryText, u"5*i1d男装#"_qs);
        QCOMPARE(hostA.Requests().size(), 2);
        QCOMPARE(hostA.Requests()[0].target, kPrefixPath + "?t=12413221");
        QCOMPARE(hostA.Requests()[1].target, kCategoryPath + "?t=12413221");
        QCOMPARE(hostB.Requests().size(), 0);
    }

    void secondIsFetchedWhateverTheFirstGave() {
        TestHttpServer hostA;
        QVERIFY(hostA.Listen());
        hostA.Route(kPrefixPath, TestResponse::Status(404));
        hostA.Route(kCategoryPath, TestResponse::Ok(QByteArrayLiteral("5*i1dx#")));
        TestRig rig(TestSettings(hostA.BaseUrl()));

        const CatalogueTexts texts = FetchCatalogueFiles(rig.Fetch());

        QCOMPARE(texts.prefixText, QString());
        QCOMPARE(texts.categoryText, u"5*i1dx#"_qs);
        QCOMPARE(hostA.RequestsFor(kCategoryPath).size(), 1);
    }

    void unreachableHostGivesEmptyTexts() {
        TestHttpServer hostA;
        QVERIFY(hostA.Listen());
        const QString base = hostA.BaseUrl();
        hostA.Close(); // nothing listens there any more
        TestRig rig(TestSettings(base));

        const CatalogueTexts texts = FetchCatalogueFiles(rig.Fetch());

        QCOMPARE(texts.prefixText, QString());
        QCOMPARE(texts.categoryText, QString());
    }
};

QTEST_GUILESS_MAIN(CatalogueFilesTest)
#include "CatalogueFilesTest.moc"
