#include "platform/CodePage936.h"

#include "platform/Prompts.h"

#ifdef _WIN32
#include <qt_windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

#include <algorithm>
#include <array>
#include <cstring>

namespace {

#ifdef _WIN32
// The system's own converter is the reference here: the users' pages are made for it.
constexpr UINT kCodePage = 936;

class Converter {
public:
    bool isValid() const { return IsValidCodePage(kCodePage); }
    // Room for the text of `bytes`: never more than one unit per byte in this code page.
    qsizetype requiredSpace(qsizetype bytes) const { return bytes; }
    QChar* appendToBuffer(QChar* at, QByteArrayView bytes) const {
        if (bytes.isEmpty())
            return at;
        const int written =
            MultiByteToWideChar(kCodePage, 0, bytes.data(), int(bytes.size()),
                                reinterpret_cast<wchar_t*>(at), int(requiredSpace(bytes.size())));
        return at + written;
    }
    QString decode(QByteArrayView bytes) const {
        QString out(requiredSpace(bytes.size()), Qt::Uninitialized);
        out.truncate(appendToBuffer(out.data(), bytes) - out.constData());
        return out;
    }
};

QByteArray Encode(const QString& text) {
    if (text.isEmpty())
        return {};
    const auto* units = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = int(text.size());
    // No "best fit": a character without a code becomes "?", as ICU does, never a look-alike.
    const DWORD flags = WC_NO_BEST_FIT_CHARS;
    const int needed =
        WideCharToMultiByte(kCodePage, flags, units, size, nullptr, 0, nullptr, nullptr);
    QByteArray out(needed, Qt::Uninitialized);
    const int written =
        WideCharToMultiByte(kCodePage, flags, units, size, out.data(), needed, nullptr, nullptr);
    out.truncate(written);
    return out;
}
#else
// ICU through Qt: "windows-936" maps 0x80 to € and 0xFF to U+F8F5 as Windows does.
constexpr char kCodecName[] = "windows-936";

class Converter {
public:
    bool isValid() const { return m_decoder.isValid(); }
    qsizetype requiredSpace(qsizetype bytes) const { return m_decoder.requiredSpace(bytes); }
    QChar* appendToBuffer(QChar* at, QByteArrayView bytes) {
        return m_decoder.appendToBuffer(at, bytes);
    }
    QString decode(QByteArrayView bytes) { return m_decoder.decode(bytes); }

private:
    QStringDecoder m_decoder{kCodecName, QStringDecoder::Flag::Stateless};
};

QByteArray Encode(const QString& text) {
    QStringEncoder encoder(kCodecName, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}
#endif

// Index of the first byte from `i` on that is not ASCII, or `n`.
qsizetype AsciiRunEnd(const unsigned char* b, qsizetype i, qsizetype n) {
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, b + i, 8);
        if (word & 0x8080808080808080ULL)
            break;
    }
    while (i < n && b[i] < 0x80)
        ++i;
    return i;
}

// What the converter gives for each two-byte character it maps to one code unit; 0 where
// it does something else (no mapping, a lone byte), which is left to the converter itself.
class PairTable {
public:
    PairTable() {
        m_units.fill(0);
        Converter converter;
        if (!converter.isValid())
            return;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            QByteArray pairs;
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail != 0x7F)
                    pairs += char(lead), pairs += char(trail);
            const QString units = converter.decode(pairs);
            if (units.size() == pairs.size() / 2) {
                qsizetype k = 0;
                for (int trail = 0x40; trail <= 0xFE; ++trail)
                    if (trail != 0x7F)
                        Keep(lead, trail, units[k++].unicode());
                continue;
            }
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[] = {char(lead), char(trail)};
                const QString unit = converter.decode(QByteArrayView(pair, 2));
                if (unit.size() == 1)
                    Keep(lead, trail, unit[0].unicode());
            }
        }
    }
    char16_t Unit(unsigned char lead, unsigned char trail) const {
        return m_units[size_t(lead) * 256 + trail];
    }

private:
    void Keep(int lead, int trail, char16_t unit) {
        if (unit != 0xFFFD && unit >= 0x80)
            m_units[size_t(lead) * 256 + size_t(trail)] = unit;
    }
    std::array<char16_t, 256 * 256> m_units;
};

const PairTable& Pairs() {
    static const PairTable table;
    return table;
}

} // namespace

QString DecodeCodePage936(const QByteArray& bytes) {
    // ASCII, which code page 936 keeps as it is, is widened here, and so is every two-byte
    // character the converter maps to one unit; anything else goes through the converter, a
    // stretch ending after two ASCII bytes in a row, so that no lead byte is parted from its
    // trail byte and only the last stretch can end in a lead byte, as the whole body would.
    const PairTable& pairs = Pairs();
    Converter converter;
    const qsizetype n = bytes.size();
    if (n == 0)
        return converter.decode(bytes);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    // One unit at most for every byte written here; the converter says what it may need.
    QString out(n, Qt::Uninitialized);
    auto* end = reinterpret_cast<char16_t*>(out.data());
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = AsciiRunEnd(b, i, n);
        end = std::copy(b + i, b + ascii, end);
        i = ascii;
        while (i + 1 < n && b[i] >= 0x80) {
            const char16_t unit = pairs.Unit(b[i], b[i + 1]);
            if (unit == 0)
                break;
            *end++ = unit;
            i += 2;
        }
        if (i == n || b[i] < 0x80)
            continue;
        qsizetype k = i + 1;
        while (k < n && !(b[k] < 0x80 && b[k - 1] < 0x80))
            ++k;
        const qsizetype used = end - reinterpret_cast<char16_t*>(out.data());
        const qsizetype room = converter.requiredSpace(k - i) + (n - k);
        if (used + room > out.size())
            out.resize(used + room);
        QChar* const at = out.data() + used;
        end =
            reinterpret_cast<char16_t*>(converter.appendToBuffer(at, QByteArrayView(b + i, k - i)));
        i = k;
    }
    out.truncate(end - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QByteArray EncodeCodePage936(const QString& text) {
    return Encode(text);
}

bool ConvertsLikeCodePage936(const std::function<QString(const QByteArray&)>& decode,
                             const std::function<QByteArray(const QString&)>& encode) {
    // A converter that exists but maps wrongly is as bad as none: try a few known characters.
    static const QByteArray bytes("\xC9\xCC\xC6\xB7\x80<\xD6\xD0\xCE\xC4>");
    static const QString text = QStringLiteral(u"商品€<中文>");
    return decode(bytes) == text && encode(text) == bytes;
}

QString CheckCodePage936Converter() {
    if (Converter().isValid() && ConvertsLikeCodePage936(DecodeCodePage936, EncodeCodePage936))
        return {};
    return QStringLiteral(u"找不到代码页936（GBK）的转换器，程序不能运行。");
}

bool MayRunWithCodePage936(const QString& problem, Prompts& prompts) {
    if (problem.isEmpty())
        return true;
    prompts.Inform(problem);
    return false;
}
