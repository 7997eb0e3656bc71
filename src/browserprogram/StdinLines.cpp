#include "browserprogram/StdinLines.h"

#include <cstdio>

void StdinReader::run() {
    // A piece ends at a line's end, so a request is handed on as soon as it is complete.
    QByteArray piece;
    for (;;) {
        const int c = std::getc(stdin);
        if (c == EOF)
            break;
        piece.append(char(c));
        if (c == '\n' || piece.size() >= 64 * 1024) {
            Q_EMIT received(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        Q_EMIT received(piece);
    Q_EMIT endOfInput();
}
