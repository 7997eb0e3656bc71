#include "lookup/CatalogueFiles.h"

#include "platform/CodePage936.h"
#include "platform/KeptCopies.h"
#include "shell/ServiceEndpoints.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {
// Routes and recorded requests are looked up by the bare path. The target on the wire also carries
// the query "?t=12413221", so comparisons of the target and the URL in CopyPath add it.
const QByteArray kPrefixPath = QByteArrayLiteral("/soft/qomra/qomra_f1.txt");
const QByteArray kCategoryPath = QByteArrayLiteral("/soft/qomra/qomra_f2.txt");
const QByteArray kDate1 = QByteArrayLiteral("Tue, 01 Dec 2026 08:00:00 GMT");
const QByteArray kDate2 = QByteArrayLiteral("Wed, 02 Dec 2026 08:00:00 GMT");

using Damage = std::function<QByteArray(QByteArray)>;

// A host A that publishes the catalogue, and a client that keeps its copies in a folder of
// the test's own.
struct KeptRig {
    // Members are destroyed in reverse order, so the client goes first, while its server and its
    // folder still exist. Keep rig last.
    TestHttpServer hostA;
    QTemporaryDir folder;
    std::unique_ptr<TestRig> rig;

    KeptRig() {
        if (!hostA.Listen())
            return;
        rig = std::make_unique<TestRig>(TestSettings(hostA.BaseUrl()));
        rig->http.KeepCopies(folder.filePath(u"kept"_qs), CatalogueFileUrls(rig->settings),
                             rig->shutdown);
    }
    bool Ready() const { return rig && folder.isValid(); }

    void Publish(const QString& prefix, const QString& category, const QByteArray& etag,
                 const QByteArray& lastModified) {
        hostA.Route(kPrefixPath,
                    TestResponse::Validated(EncodeCodePage936(prefix), etag + "-1", lastModified));
        hostA.Route(kCategoryPath,
                    TestResponse::Validated(EncodeCodePage936(category), etag, lastModified));
    }
    CatalogueTexts Fetch() { return FetchCatalogueFiles(rig->session); }

    // The copy is asked for by its full URL, so the query has to be the one that the fetch sends.
    QString CopyPath(const QByteArray& path) const {
        return rig->http.Copies()->PathOf(
            QUrl(rig->settings.serviceHostA + QString::fromLatin1(path) + u"?t=12413221"));
    }
    // What the last request for `path` carried.
    QByteArray Sent(const QByteArray& path, const QByteArray& header) const {
        // A path that was never requested gives "(none)", while a request without the header gives
        // an empty value. Comparing with an empty QByteArray therefore proves that a request went
        // out and carried no such header. Header names are given in lower case.
        const QList<ReceivedRequest> requests = hostA.RequestsFor(path);
        return requests.isEmpty() ? QByteArray("(none)") : requests.last().headers.value(header);
    }
};

// Passes the file's bytes through `change` and writes the result back. It returns false when the
// file cannot be opened for reading, so a test that verifies the result also proves that the copy
// was at the expected path. An empty result counts as success, since 0 bytes written equals size
// 0.
bool Rewrite(const QString& path, const Damage& change) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = change(file.readAll());
    file.close();
    // Truncating matters when the changed bytes are fewer: without it the old tail could stay
    // behind and the file would not have the intended damage. The file is closed before this
    // because an open QFile cannot be opened again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}
} // namespace

// Lets the type be a column of a test table, read back with QFETCH.
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(TestResponse)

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

        const CatalogueTexts texts = FetchCatalogueFiles(rig.session);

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

        const CatalogueTexts texts = FetchCatalogueFiles(rig.session);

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

        const CatalogueTexts texts = FetchCatalogueFiles(rig.session);

        QCOMPARE(texts.prefixText, QString());
        QCOMPARE(texts.categoryText, QString());
    }

    // The second fetch asks with the validators of the first answer and takes the kept copy
    // for the 304: the texts are those of the full answer.
    void notModifiedGivesTheKeptCopy_data() {
        // An empty value stands for a validator that the server does not give, and the same empty
        // value is then expected in the next request. The weak tag has to come back with its W/
        // intact.
        QTest::addColumn<QByteArray>("etag");
        QTest::addColumn<QByteArray>("lastModified");
        QTest::newRow("both") << QByteArray("\"v1\"") << kDate1;
        QTest::newRow("etag only") << QByteArray("W/\"v1\"") << QByteArray();
        QTest::newRow("last-modified only") << QByteArray() << kDate1;
    }
    void notModifiedGivesTheKeptCopy() {
        QFETCH(QByteArray, etag);
        QFETCH(QByteArray, lastModified);
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d男装#"_qs, etag, lastModified);
        // The service names the prefix file's version apart from the category file's.
        const QByteArray prefixTag = etag.isEmpty() ? QByteArray() : etag + "-1";
        // Publish would have given the prefix file the tag "-1" here, and the row would no longer
        // be without tags.
        if (etag.isEmpty()) {
            kept.hostA.Route(
                kPrefixPath,
                TestResponse::Validated(EncodeCodePage936(u"i1d服装^i"_qs), {}, lastModified));
        }

        const CatalogueTexts first = kept.Fetch();
        const CatalogueTexts second = kept.Fetch();

        QCOMPARE(first.prefixText, u"i1d服装^i"_qs);
        QCOMPARE(first.categoryText, u"5*i1d男装#"_qs);
        QCOMPARE(second.prefixText, first.prefixText);
        QCOMPARE(second.categoryText, first.categoryText);
        // Two fetches of two files. A kept copy saves the transfer of the text, not the request.
        QCOMPARE(kept.hostA.Requests().size(), 4); // every fetch still goes out
        QCOMPARE(kept.Sent(kPrefixPath, "if-none-match"), prefixTag);
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), etag);
        QCOMPARE(kept.Sent(kCategoryPath, "if-modified-since"), lastModified);
        // The first request had no copy to draw on, so it must carry no tag. This shows that the
        // tags checked above came from the first answer.
        QCOMPARE(kept.hostA.RequestsFor(kCategoryPath).first().headers.value("if-none-match"),
                 QByteArray());
    }

    // A republished file answers the old validators with a 200: it shows at once and
    // becomes the kept copy.
    void republishedFileReplacesTheCopy() {
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d男装#"_qs, "\"v1\"", kDate1);
        QCOMPARE(kept.Fetch().categoryText, u"5*i1d男装#"_qs);

        // Both files get new tags, though only the category text differs.
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d女装#7*i1d童装#"_qs, "\"v2\"", kDate2);
        const CatalogueTexts republished = kept.Fetch();
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray("\"v1\""));
        QCOMPARE(republished.categoryText, u"5*i1d女装#7*i1d童装#"_qs);

        // The tag sent by this third fetch is what proves the replacement: "v2" can only come from
        // the answer to the second.
        const CatalogueTexts again = kept.Fetch();
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray("\"v2\""));
        QCOMPARE(again.categoryText, u"5*i1d女装#7*i1d童装#"_qs);
        QCOMPARE(again.prefixText, u"i1d服装^i"_qs);
    }

    // A copy that is not whole is never trusted: the file is asked for without validators,
    // comes whole, and is kept again.
    void copyNotWholeIsFetchedWhole_data() {
        QTest::addColumn<Damage>("damage");
        QTest::newRow("cut short")
            << Damage([](QByteArray b) -> QByteArray { return b.left(b.size() - 3); });
        // Flips the lowest bit of the byte before the last one, so the length stays right and only
        // the content is wrong.
        QTest::newRow("a byte changed") << Damage([](QByteArray b) -> QByteArray {
            b[b.size() - 2] = char(b[b.size() - 2] ^ 0x01);
            return b;
        });
        // The stated return type makes a QByteArray before `b` goes out of scope. Where Qt's
        // string builder is switched on, the sum would otherwise be an expression that only refers
        // to `b`.
        QTest::newRow("longer") << Damage([](QByteArray b) -> QByteArray { return b + "3*i1dx#"; });
        QTest::newRow("empty") << Damage([](QByteArray) -> QByteArray { return QByteArray(); });
        // The first blank line ends the head, so this drops the blank line and the whole text
        // after it.
        QTest::newRow("head only")
            << Damage([](QByteArray b) -> QByteArray { return b.left(b.indexOf("\n\n")); });
        QTest::newRow("length rewritten to match") << Damage([](QByteArray b) -> QByteArray {
            // Same length, wrong text: the checksum catches it.
            const qsizetype star = b.lastIndexOf('*');
            // Turns "15*" into "19*", which still reads as a well-formed record but under another
            // identifier.
            b[star - 1] = '9';
            return b;
        });
        QTest::newRow("not a copy") << Damage([](QByteArray b) -> QByteArray { return b.mid(1); });
    }
    void copyNotWholeIsFetchedWhole() {
        QFETCH(Damage, damage);
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"15*i1d男装#"_qs, "\"v1\"", kDate1);
        kept.Fetch();
        // Only the category copy is damaged. The prefix copy serves as the control and must still
        // send its validator.
        QVERIFY(Rewrite(kept.CopyPath(kCategoryPath), damage));

        const CatalogueTexts texts = kept.Fetch();

        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray());
        QCOMPARE(kept.Sent(kCategoryPath, "if-modified-since"), QByteArray());
        QCOMPARE(texts.categoryText, u"15*i1d男装#"_qs);
        QCOMPARE(kept.Sent(kPrefixPath, "if-none-match"), QByteArray("\"v1\"-1")); // untouched
        // Fetches once more so that the check after it can see "v1" being sent, which shows that
        // the whole answer was stored in place of the damaged copy.
        QCOMPARE(kept.Fetch().categoryText, u"15*i1d男装#"_qs);
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray("\"v1\""));
    }

    // A missing copy is fetched whole and kept again; a 304 for a request that carried no
    // validator has nothing to stand for and is a failed fetch.
    void missingCopy() {
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d男装#"_qs, "\"v1\"", kDate1);
        kept.Fetch();
        QVERIFY(QFile::remove(kept.CopyPath(kCategoryPath)));

        QCOMPARE(kept.Fetch().categoryText, u"5*i1d男装#"_qs);
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray());
        QVERIFY(QFile::exists(kept.CopyPath(kCategoryPath)));

        QVERIFY(QFile::remove(kept.CopyPath(kCategoryPath)));
        // The route answers 304 whatever the request says. With the copy removed just before, the
        // client has no text to put in its place.
        kept.hostA.Route(kCategoryPath, TestResponse::Status(304));
        const CatalogueTexts failed = kept.Fetch();
        QCOMPARE(failed.categoryText, QString());
        QCOMPARE(failed.prefixText, u"i1d服装^i"_qs);
        // A failed fetch must not leave a copy behind, since an empty one could pass for the file
        // later.
        QVERIFY(!QFile::exists(kept.CopyPath(kCategoryPath)));
    }

    // Without a validator, or when the answer may not be stored, nothing is kept: a copy kept
    // before is dropped and the next request asks for the whole file.
    void answerWithoutValidatorKeepsNothing_data() {
        QTest::addColumn<TestResponse>("answer");
        QTest::newRow("no validator") << TestResponse::Ok(EncodeCodePage936(u"5*i1d女装#"_qs));
        TestResponse noStore =
            TestResponse::Validated(EncodeCodePage936(u"5*i1d女装#"_qs), "\"v2\"", kDate2);
        // This answer does have validators, so the header alone forbids keeping it. The directive
        // stands second in the list, so a comparison with the whole header value would miss it.
        noStore.headers.append(
            {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("private, no-store")});
        QTest::newRow("no-store") << noStore;
    }
    void answerWithoutValidatorKeepsNothing() {
        QFETCH(TestResponse, answer);
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d男装#"_qs, "\"v1\"", kDate1);
        kept.Fetch();
        // Makes sure that there is a copy to drop. Otherwise the check after the next fetch would
        // pass without proving anything.
        QVERIFY(QFile::exists(kept.CopyPath(kCategoryPath)));

        kept.hostA.Route(kCategoryPath, answer);
        QCOMPARE(kept.Fetch().categoryText, u"5*i1d女装#"_qs);
        QVERIFY(!QFile::exists(kept.CopyPath(kCategoryPath)));
        QCOMPARE(kept.Fetch().categoryText, u"5*i1d女装#"_qs);
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray());
        QCOMPARE(kept.Sent(kCategoryPath, "if-modified-since"), QByteArray());
    }

    // An error answer leaves the copy alone: it is no new version of the file.
    void errorAnswerKeepsTheCopy() {
        KeptRig kept;
        QVERIFY(kept.Ready());
        kept.Publish(u"i1d服装^i"_qs, u"5*i1d男装#"_qs, "\"v1\"", kDate1);
        kept.Fetch();
        // The two answers are given in turn: first the error, then the file under its old tag.
        kept.hostA.Route(
            kCategoryPath,
            {TestResponse::Status(503, "busy"),
             TestResponse::Validated(EncodeCodePage936(u"5*i1d男装#"_qs), "\"v1\"", kDate1)});
        // The error's body is what the caller gets. The kept copy is not put in its place.
        QCOMPARE(kept.Fetch().categoryText, u"busy"_qs);
        QCOMPARE(kept.Fetch().categoryText, u"5*i1d男装#"_qs);
        QCOMPARE(kept.Sent(kCategoryPath, "if-none-match"), QByteArray("\"v1\""));
    }
};

// Runs with a QCoreApplication, which gives the network its event loop and needs no display.
QTEST_GUILESS_MAIN(CatalogueFilesTest)
#include "CatalogueFilesTest.moc"
