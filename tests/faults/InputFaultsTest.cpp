#include "CatalogueEncoder.h"
#include "CategoryGenerator.h"
#include "RandomInputs.h"
#include "lookup/CategoryLookup.h"
#include "platform/CodePage936.h"
#include "shell/RuleTable.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// Bytes below 0x40 are never the second byte of a two-byte character.
QByteArray LowBytes(const QByteArray& bytes) {
    QByteArray low;
    for (char b : bytes)
        if (uchar(b) < 0x40)
            low += b;
    return low;
}

QByteArray LowBytes(const QString& text) {
    QByteArray low;
    for (QChar c : text)
        if (c.unicode() < 0x40)
            low += char(c.unicode());
    return low;
}

// The index of a pair as the table reads it: plain decimal digits with spaces around, 0 to 99.
std::optional<int> PairIndex(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == u' ')
        ++from;
    while (to > from && text[to - 1] == u' ')
        --to;
    if (from == to)
        return std::nullopt;
    int value = 0;
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = std::min(value * 10 + (c - u'0'), 1000); // anything past 99 is out of range
    }
    return value <= 99 ? std::optional<int>(value) : std::nullopt;
}

// What the parsing rules say, written apart from the parser: value "#" index "#" pairs, the
// text after the last complete pair dropped, later pairs winning.
RuleTable ExpectedRuleTable(const QString& answer) {
    const QStringList parts = answer.split(u'#');
    const qsizetype separators = parts.size() - 1;
    RuleTable table;
    for (qsizetype i = 0; i + 1 < separators; i += 2)
        if (const auto index = PairIndex(parts[i + 1]))
            table[size_t(*index)] = parts[i];
    return table;
}

QString Shown(const QString& path) {
    return QString(path).replace(u"^"_qs, u"==>"_qs).replace(u'\\', u'、');
}

QString LastLevel(const QString& path) {
    return Shown(path.mid(path.lastIndexOf(u'^') + 1));
}

struct PublishedRecord {
    QString id;
    QString index;      // its prefix entry
    qsizetype hashByte; // where its closing "#" stands in the file's bytes
    QString path;
};

// The records of a published catalogue, found in its bytes and its decoded text.
QList<PublishedRecord> Records(const PublishedCatalogue& catalogue,
                               const QList<CategoryRow>& rows) {
    QHash<QString, QString> pathOf;
    for (const CategoryRow& row : rows)
        pathOf.insert(row.identifier, row.path);
    QList<PublishedRecord> records;
    const QString text = DecodeCodePage936(catalogue.categoryFile);
    qsizetype byteStart = 0;
    qsizetype textStart = 0;
    for (;;) {
        const qsizetype hashByte = catalogue.categoryFile.indexOf('#', byteStart);
        const qsizetype hashText = text.indexOf(u'#', textStart);
        if (hashByte < 0 || hashText < 0)
            break;
        const QString record = text.mid(textStart, hashText - textStart);
        const QString id = record.left(record.indexOf(u'*'));
        const qsizetype i = record.indexOf(u'i');
        records.append(
            {id, record.mid(i + 1, record.indexOf(u'd') - i - 1), hashByte, pathOf.value(id)});
        byteStart = hashByte + 1;
        textStart = hashText + 1;
    }
    return records;
}

// Identifiers that end no other identifier: no fallback match can stand in for their record.
bool EndsNoOther(const QString& id, const QList<PublishedRecord>& records) {
    for (const PublishedRecord& other : records)
        if (other.id != id && other.id.endsWith(id))
            return false;
    return true;
}

} // namespace

// Inputs from outside that are broken or hostile: undecodable bytes, a service answer of random
// bytes, catalogue files cut off anywhere.
class InputFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void invalidCodePage936Bytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("lead byte before a space") << QByteArray("A\x81 B") << u"A\uFFFD B"_qs;
        QTest::newRow("lead byte before a quote")
            << QByteArray("\xc1\xac\x81\"") << u"连\uFFFD\""_qs;
        QTest::newRow("lead byte before #") << QByteArray("\x81#5#") << u"\uFFFD#5#"_qs;
        QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7f") << u"\uFFFD\x7f"_qs;
        QTest::newRow("two lead bytes, then a character")
            << QByteArray("\xfe\xff\xc0\xe0") << u"\uFFFD\uF8F5类"_qs;
        QTest::newRow("0x80 is the euro sign") << QByteArray("\x80") << u"€"_qs;
        QTest::newRow("NUL and control bytes stay")
            << QByteArray("\x00\x01\x1f", 3) << QString::fromUtf16(u"\0\x01\x1f", 3);
    }
    void invalidCodePage936Bytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeCodePage936(bytes), text);
    }

    void randomBytesKeepEverySeparator_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 4; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    // Markers, record ends and list delimiters are all below 0x40: whatever garbage stands
    // around them, decoding keeps every one of them in order.
    void randomBytesKeepEverySeparator() {
        QFETCH(quint32, seed);
        const QByteArray bytes = RandomBytes(seed, 256 * 1024);
        const QString text = DecodeCodePage936(bytes);
        QCOMPARE(LowBytes(text), LowBytes(bytes));
        QVERIFY(text.contains(u'\uFFFD'));
    }

    void randomRuleTableAnswer_data() {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %u", seed) << seed;
    }
    void randomRuleTableAnswer() {
        QFETCH(quint32, seed);
        const QString answer = DecodeCodePage936(RandomRuleTableAnswer(seed));
        const RuleTable expected = ExpectedRuleTable(answer);
        QVERIFY(std::any_of(expected.begin(), expected.end(),
                            [](const QString& e) { return !e.isEmpty(); }));
        const RuleTable table = ParseRuleTable(answer);
        for (size_t i = 0; i < table.size(); ++i)
            QVERIFY2(table[i] == expected[i], qPrintable(u"entry %1"_qs.arg(i)));
    }

    void truncatedCategoryFile_data() {
        QTest::addColumn<quint64>("seed");
        for (quint64 seed = 1; seed <= 3; ++seed)
            QTest::addRow("seed %llu", seed) << seed;
    }
    // Cut anywhere, a file keeps every record that it still holds whole, with its full path;
    // every record that lost its end is not found.
    void truncatedCategoryFile() {
        QFETCH(quint64, seed);
        const QList<CategoryRow> rows = GenerateCategories(300, seed);
        const PublishedCatalogue catalogue = CatalogueEncoder().Publish(rows);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        const QList<PublishedRecord> records = Records(catalogue, rows);
        QCOMPARE(records.size(), rows.size());
        const QString prefixText = DecodeCodePage936(catalogue.prefixFile);

        QRandomGenerator random(static_cast<quint32>(seed));
        QList<qsizetype> cuts = {0, 1, catalogue.categoryFile.size() - 1};
        for (int i = 0; i < 40; ++i) {
            const qsizetype hash = records[random.bounded(int(records.size()))].hashByte;
            cuts << hash << hash + 1 << hash - 1 - random.bounded(6);
        }
        for (int i = 0; i < 20; ++i)
            cuts << random.bounded(int(catalogue.categoryFile.size()));

        for (const qsizetype cut : std::as_const(cuts)) {
            const QString categoryText = DecodeCodePage936(catalogue.categoryFile.left(cut));
            for (const PublishedRecord& record : records) {
                if (!EndsNoOther(record.id, records))
                    continue;
                const CategoryLookup lookup =
                    LookupCategoryPath(record.id, prefixText, categoryText);
                const bool whole = record.hashByte < cut;
                QVERIFY2(lookup.found == whole,
                         qPrintable(u"id %1, cut at byte %2"_qs.arg(record.id).arg(cut)));
                if (whole)
                    QCOMPARE(lookup.path, Shown(record.path));
            }
        }
    }

    void truncatedPrefixFile_data() { truncatedCategoryFile_data(); }
    // A cut prefix file keeps the entries that an "i" still follows; the others give the last
    // level alone.
    void truncatedPrefixFile() {
        QFETCH(quint64, seed);
        const QList<CategoryRow> rows = GenerateCategories(300, seed);
        const PublishedCatalogue catalogue = CatalogueEncoder().Publish(rows);
        QVERIFY2(catalogue.error.isEmpty(), qPrintable(catalogue.error));
        const QList<PublishedRecord> records = Records(catalogue, rows);
        const QString categoryText = DecodeCodePage936(catalogue.categoryFile);
        const QString fullPrefix = DecodeCodePage936(catalogue.prefixFile);

        QRandomGenerator random(static_cast<quint32>(seed));
        QList<qsizetype> cuts = {0, catalogue.prefixFile.size() - 1};
        for (int i = 0; i < 30; ++i)
            cuts << random.bounded(int(catalogue.prefixFile.size()));

        for (const qsizetype cut : std::as_const(cuts)) {
            const QString prefixText = DecodeCodePage936(catalogue.prefixFile.left(cut));
            QVERIFY(fullPrefix.startsWith(prefixText));
            for (const PublishedRecord& record : records) {
                if (!EndsNoOther(record.id, records))
                    continue;
                const QString key = u'i' + record.index + u'd';
                const qsizetype entry = fullPrefix.indexOf(key);
                QVERIFY(entry >= 0);
                const qsizetype entryEnd = fullPrefix.indexOf(u'i', entry + key.size());
                const bool readable = entryEnd >= 0 && entryEnd < prefixText.size();
                const CategoryLookup lookup =
                    LookupCategoryPath(record.id, prefixText, categoryText);
                QVERIFY(lookup.found);
                QCOMPARE(lookup.path, readable ? Shown(record.path) : LastLevel(record.path));
            }
        }
    }
};

QTEST_GUILESS_MAIN(InputFaultsTest)
#include "InputFaultsTest.moc"
