#include "platform/CodePage936.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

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
        QStringDecoder decoder("windows-936", QStringDecoder::Flag::Stateless);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            QByteArray pairs;
            for (int trail = 0x40; trail <= 0xFE; ++trail)
                if (trail != 0x7F)
                    pairs += char(lead), pairs += char(trail);
            const QString units = decoder.decode(pairs);
            if (units.size() == pairs.size() / 2) {
                qsizetype k = 0;
                for (int trail = 0x40; trail <= 0xFE; ++trail)
                    if (trail != 0x7F)
                        Keep(lead, trail, units[k++].unicode());
                continue;
            }
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const char pair[] = {char(lead), char(trail)};
                const QString unit = decoder.decode(QByteArrayView(pair, 2));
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
    QStringDecoder decoder("windows-936", QStringDecoder::Flag::Stateless);
    const qsizetype n = bytes.size();
    if (n == 0)
        return decoder.decode(bytes);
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
        const qsizetype room = decoder.requiredSpace(k - i) + (n - k);
        if (used + room > out.size())
            out.resize(used + room);
        QChar* const at = out.data() + used;
        end = reinterpret_cast<char16_t*>(decoder.appendToBuffer(at, QByteArrayView(b + i, k - i)));
        i = k;
    }
    out.truncate(end - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

QByteArray EncodeCodePage936(const QString& text) {
    QStringEncoder encoder("windows-936", QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}
