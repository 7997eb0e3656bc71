/*
 * Holds DecodeCodePage936 and EncodeCodePage936 to fixed byte and text pairs, and the decoder also
 * to Reference, which gives the same bytes to the platform's converter in one call. The start-up
 * path is tried with good and bad converters, then with the prompt the user would see. text::Pos
 * is compared with a plain QString search. The random tests use fixed seeds, so a failing input
 * comes up again on the next run.
 */
#include "platform/CodePage936.h"
#include "platform/Prompts.h"
#include "platform/Text.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#ifdef _WIN32
#include <qt_windows.h>
#endif

namespace {
// The platform's converter itself, over the whole body in one call: what the fast path must
// equal.
QString Reference(const QByteArray& bytes) {
#ifdef _WIN32
    // MultiByteToWideChar takes a source length of zero as an error, so empty input is answered
    // without the call.
    if (bytes.isEmpty())
        return {};
    // One unit per byte is enough room, as a character takes one or two bytes and becomes one
    // unit: D6 D0 reserves two units and fills one.
    std::wstring units(size_t(bytes.size()), L'\0');
    // With flags 0 a malformed pair is replaced instead of failing the whole call. The returned
    // count then cuts the unused tail off the buffer, and keeps a NUL inside the text.
    const int n = MultiByteToWideChar(936, 0, bytes.constData(), int(bytes.size()), units.data(),
                                      int(units.size()));
    return QString::fromWCharArray(units.data(), n);
#else
    // Stateless, so that a lead byte at the end is settled in this call and not held back for a
    // next one.
    QStringDecoder decoder("windows-936", QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
#endif
}

// Bytes where code page 936 has its corners: ASCII, lead bytes, trail bytes in the ASCII
// range, the single-byte 0x80 and 0xFF.
QByteArray RandomBytes(QRandomGenerator& random, int length) {
    static const unsigned char corners[] = {0x00, 0x20, 0x3F, 0x40, 0x41, 0x7E, 0x7F,
                                            0x80, 0x81, 0xA1, 0xB0, 0xD6, 0xFE, 0xFF};
    QByteArray bytes;
    // Half the bytes come from the corners and half from the full range. A corner such as 0x80 so
    // turns up about once in 27 bytes instead of once in 256, and odd pairs of lead and trail are
    // frequent.
    for (int i = 0; i < length; ++i)
        bytes += random.bounded(2) ? char(corners[random.bounded(int(sizeof corners))])
                                   : char(random.bounded(256));
    return bytes;
}

// Builds text from code units given by number, for those that a literal would show badly: NUL,
// U+FFFD, private use.
QString Units(std::initializer_list<char16_t> units) {
    QString s;
    for (char16_t unit : units)
        s += QChar(unit);
    return s;
}
// Records what the user would be told and answers yes, so no dialog is needed. Both kinds of
// prompt go into one list, in the order they were made.
class ShownPrompts : public Prompts {
public:
    QStringList shown;
    void Inform(const QString& text) override { shown << text; }
    bool Confirm(const QString& text) override {
        shown << text;
        return true;
    }
};
} // namespace

// QTest runs a slot once for each row of its _data partner. QFETCH finds a column by its name and
// type, so both must match the addColumn call.
class CodePage936Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsAWorkingConverter() { QCOMPARE(CheckCodePage936Converter(), QString()); }

    // What the start-up check refuses: every one of these would make Chinese text wrong.
    void checksTheConverter_data() {
        QTest::addColumn<QString>("converter");
        QTest::addColumn<bool>("accepted");
        // "in use" and "decode only" are not encoding names: checksTheConverter looks for these
        // exact words.
        QTest::newRow("the one in use") << u"in use"_qs << true;
        // What Qt gives for a name it does not know, as Qt without ICU for "windows-936".
        QTest::newRow("unknown to Qt") << u"x-no-such-code-page"_qs << false;
        // No euro sign at 0x80 (and Qt without ICU has none).
        QTest::newRow("GB2312") << u"GB2312"_qs << false;
        // Latin-1 makes one character of each byte, so D6 D0 becomes two letters instead of 中.
        QTest::newRow("Latin-1") << u"ISO-8859-1"_qs << false;
        QTest::newRow("decodes, but cannot encode") << u"decode only"_qs << false;
    }
    void checksTheConverter() {
        QFETCH(QString, converter);
        QFETCH(bool, accepted);
        std::function<QString(const QByteArray&)> decode = DecodeCodePage936;
        std::function<QByteArray(const QString&)> encode = EncodeCodePage936;
        if (converter == u"decode only") {
            // Decoding stays right here and only encoding is spoilt, since Latin-1 has no Chinese
            // characters. The row fails if the check looks at one direction only.
            encode = [](const QString& text) { return text.toLatin1(); };
        } else if (converter != u"in use") {
            const QByteArray name = converter.toLatin1();
            decode = [name](const QByteArray& bytes) {
                QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
                // decode() returns a lazy object that points to the decoder. Making the QString
                // here runs the conversion while the decoder still exists; with a deduced return
                // type, the bare result would outlive it. The encoder below needs its QByteArray
                // for the same reason.
                return QString(decoder.decode(bytes));
            };
            encode = [name](const QString& text) {
                QStringEncoder encoder(name.constData(), QStringEncoder::Flag::Stateless);
                return QByteArray(encoder.encode(text));
            };
        }
        QCOMPARE(ConvertsLikeCodePage936(decode, encode), accepted);
    }

    // The window's start: the user is told, and the program goes no further.
    void windowStartNeedsTheConverter_data() {
        QTest::addColumn<QString>("problem");
        // The expected results follow from the problem text, so this row does not itself demand a
        // working converter; findsAWorkingConverter does.
        QTest::newRow("a working converter") << CheckCodePage936Converter();
        QTest::newRow("none") << u"找不到代码页936（GBK）的转换器，程序不能运行。"_qs;
    }
    void windowStartNeedsTheConverter() {
        QFETCH(QString, problem);
        ShownPrompts prompts;
        // An empty problem lets the program run and shows nothing; any other text stops it and is
        // shown once, unchanged.
        QCOMPARE(MayRunWithCodePage936(problem, prompts), problem.isEmpty());
        QCOMPARE(prompts.shown, problem.isEmpty() ? QStringList() : QStringList{problem});
    }

    // Where the system's converter and ICU agree: the same text on every platform.
    void decodesFixedVectors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("ascii") << QByteArray("<title>offer#5#ok") << u"<title>offer#5#ok"_qs;
        // The length is passed because a plain C string would end at the NUL and leave just "a".
        QTest::newRow("nul inside") << QByteArray("a\0b", 3) << Units({u'a', 0, u'b'});
        QTest::newRow("chinese between markers")
            << QByteArray("<title>\xD6\xD0\xCE\xC4\xC9\xCC\xC6\xB7</title>\xC0\xE0\xC4\xBF#5#ok")
            << u"<title>中文商品</title>类目#5#ok"_qs;
        QTest::newRow("euro") << QByteArray("\x80") << u"€"_qs;
        QTest::newRow("first two-byte character") << QByteArray("\x81\x40") << u"丂"_qs;
        QTest::newRow("ideographic space") << QByteArray("\xA1\xA1") << Units({0x3000});
        QTest::newRow("middle dot") << QByteArray("\xA1\xA4") << Units({0x00B7});
        QTest::newRow("em dash") << QByteArray("\xA1\xAA") << Units({0x2014});
        QTest::newRow("full-width exclamation") << QByteArray("\xA3\xA1") << u"！"_qs;
        // The literal is split because a hex escape takes in every hex digit that follows: "\x7Ea"
        // would be read as one number. The 7E belongs to the pair, and the "a" after it stands
        // alone.
        QTest::newRow("ascii-range trail") << QByteArray("\x81\x7E"
                                                         "a")
                                           << Units({0x4E8A, u'a'});
    }
    void decodesFixedVectors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeCodePage936(bytes), text);
    }

    // Where the converters may differ, each platform's own result, so that a change shows.
    void decodesPlatformVectors_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
#ifdef _WIN32
        // As Wine's tables give them; an invalid pair is one default character there, so the
        // byte after a bad lead byte is lost with it.
        QTest::newRow("lead byte at the end") << QByteArray("ab\xD6") << u"ab?"_qs;
        QTest::newRow("invalid trail") << QByteArray("\x81\x20z") << u"?z"_qs;
        QTest::newRow("trail 0x7F") << QByteArray("\x81\x7F"
                                                  "ab")
                                    << u"?ab"_qs;
        QTest::newRow("0xFF") << QByteArray("\xFF") << Units({0xF8F5});
        QTest::newRow("user-defined AAA1") << QByteArray("\xAA\xA1") << Units({0xE000});
        // The user-defined areas follow one another. Leads AA to AF have 94 trails each, 6 * 94 =
        // 564 = 0x234, so F8A1 gets U+E234. Seven more rows, F8 to FE, add 658 = 0x292, which puts
        // A140 at U+E4C6.
        QTest::newRow("user-defined F8A1") << QByteArray("\xF8\xA1") << Units({0xE234});
        QTest::newRow("user-defined A140") << QByteArray("\xA1\x40") << Units({0xE4C6});
        // From A140 on a row has 96 trails, 40 to A0 without 7F. A2A0 is the last of the second
        // row, 191 = 0xBF places on: E4C6 + BF = E585.
        QTest::newRow("unassigned A2A0") << QByteArray("\xA2\xA0") << Units({0xE585});
#else
        // ICU drops a lead byte at the very end and keeps the byte after an invalid pair.
        QTest::newRow("lead byte at the end") << QByteArray("ab\xD6") << u"ab"_qs;
        QTest::newRow("invalid trail") << QByteArray("\x81\x20z") << Units({0xFFFD, u' ', u'z'});
        QTest::newRow("trail 0x7F") << QByteArray("\x81\x7F"
                                                  "ab")
                                    << Units({0xFFFD, 0x7F, u'a', u'b'});
        // From here on the values equal those of the Windows branch; the two differ on malformed
        // input.
        QTest::newRow("0xFF") << QByteArray("\xFF") << Units({0xF8F5});
        QTest::newRow("user-defined AAA1") << QByteArray("\xAA\xA1") << Units({0xE000});
        QTest::newRow("user-defined F8A1") << QByteArray("\xF8\xA1") << Units({0xE234});
        QTest::newRow("user-defined A140") << QByteArray("\xA1\x40") << Units({0xE4C6});
        QTest::newRow("unassigned A2A0") << QByteArray("\xA2\xA0") << Units({0xE585});
#endif
    }
    void decodesPlatformVectors() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeCodePage936(bytes), text);
    }

    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QString() << QByteArray();
        QTest::newRow("ascii") << u"offer 5"_qs << QByteArray("offer 5");
        QTest::newRow("chinese") << u"真丝连衣裙"_qs
                                 << QByteArray("\xD5\xE6\xCB\xBF\xC1\xAC\xD2\xC2\xC8\xB9");
        QTest::newRow("euro") << u"€"_qs << QByteArray("\x80");
        // U+0100 has no code in the page: it becomes one question mark, and encoding goes on with
        // the next character.
        QTest::newRow("unmappable") << Units({0x0100, u'a'}) << QByteArray("?a");
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(EncodeCodePage936(text), bytes);
    }

    // There is no column for the expected text: Reference works it out on the platform at hand, so
    // malformed rows need no separate branches.
    void decodesLikeTheConverter_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("ascii") << QByteArray("<html>offer</html>");
        QTest::newRow("chinese") << QByteArray("\xD6\xD0\xCE\xC4");
        QTest::newRow("euro and 0xFF") << QByteArray("\x80 \xFF");
        QTest::newRow("lead byte at the end") << QByteArray("ab\xD6");
        // 0x61 is a valid trail byte, so D6 61 is one character and the "a" must not be taken for
        // ASCII. D0 CE is then the next pair.
        QTest::newRow("lead before ascii") << QByteArray("\xD6"
                                                         "a\xD0\xCE");
        QTest::newRow("ascii-range trail") << QByteArray("\x81\x40\x81\x7E");
        QTest::newRow("trail 0x7F") << QByteArray("\x81\x7F"
                                                  "ab");
        QTest::newRow("two leads then end") << QByteArray("\xD6\xD6");
        QTest::newRow("nul inside") << QByteArray("a\0\xD6\xD0", 4);
    }
    void decodesLikeTheConverter() {
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodeCodePage936(bytes), Reference(bytes));
    }

    void randomBytesDecodeLikeTheConverter() {
        QRandomGenerator random(936);
        for (int round = 0; round < 20000; ++round) {
            // Lengths run from 1 to 16. Short inputs often end on a lead byte, where a decoder has
            // to deal with half a pair.
            const QByteArray bytes = RandomBytes(random, 1 + random.bounded(16));
            if (DecodeCodePage936(bytes) != Reference(bytes))
                QFAIL(qPrintable(u"differs on "_qs + QString::fromLatin1(bytes.toHex(' '))));
        }
    }

    void positionsMatchAPlainSearch() {
        QRandomGenerator random(42);
        // Ten characters only, so that patterns do occur: one of two characters matches at a given
        // place about once in 100.
        const QString alphabet = u"ab<>访问受限了\u9000"_qs;
        auto randomText = [&](int length) {
            QString s;
            for (int i = 0; i < length; ++i)
                s += alphabet[random.bounded(int(alphabet.size()))];
            return s;
        };
        for (int round = 0; round < 20000; ++round) {
            const QString t = randomText(random.bounded(300));
            const QString p = randomText(1 + random.bounded(4));
            // Pos counts from one and gives 0 for no match, so indexOf's -1 becomes 0 and a match
            // at index 2 becomes 3. The text may be empty, the pattern has at least one character.
            const qsizetype expected = t.isEmpty() ? 0 : t.indexOf(p) + 1;
            if (text::Pos(t, p) != expected)
                QFAIL(qPrintable(u"differs for "_qs + p + u" in "_qs + t));
        }
    }
};

QTEST_GUILESS_MAIN(CodePage936Test)
#include "CodePage936Test.moc"
