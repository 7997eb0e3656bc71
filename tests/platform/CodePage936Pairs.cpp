// Prints what DecodeCodePage936 makes of every byte from 0x80 on, alone and followed by each
// byte, as hexadecimal code units: the Windows check compares its output with the Linux build's.
#include "platform/CodePage936.h"

#include <cstdio>

namespace {
void PrintLine(const QByteArray& bytes) {
    QByteArray line = bytes.toHex() + ':';
    for (const QChar unit : DecodeCodePage936(bytes))
        line += ' ' + QByteArray::number(unit.unicode(), 16).rightJustified(4, '0');
    line += '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}
} // namespace

int main() {
    for (int lead = 0x80; lead <= 0xFF; ++lead) {
        PrintLine(QByteArray(1, char(lead)));
        for (int trail = 0x00; trail <= 0xFF; ++trail)
            PrintLine(QByteArray(1, char(lead)) + char(trail));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
