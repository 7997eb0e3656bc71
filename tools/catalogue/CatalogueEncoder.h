// Writes the prefix file and the category file that the client's catalogue lookup reads.
#pragma once

#include "CategoryTable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

struct PublishedCatalogue {
    QByteArray prefixFile;   // "qomra_f1.txt", code page 936
    QByteArray categoryFile; // "qomra_f2.txt", code page 936
    int prefixCount = 0;
    QString error; // when not empty, the table was refused and both files are empty
};

// Inverts the client's decoder, choosing per character between its shifted form and the
// escape followed by the plain character, so that every text decodes back exactly after the
// client's code-page-936 decoding.
class CatalogueEncoder {
public:
    enum class TextKind { Prefix, Leaf };

    struct EncodedText {
        QString text;
        qsizetype refusedAt = -1; // 0-based index of a character with no usable form
    };

    // Shifted form first; the escaped form when the shifted one is not representable in code
    // page 936, or would put the escape, a "#" or "*" into a leaf, or an "i" into a prefix.
    EncodedText EncodeText(QStringView plain, TextKind kind);

    // The prefix entries hold each shared upper path with its closing "^", the records the
    // last level. Shorter identifiers come first. Any refused row refuses the whole table.
    PublishedCatalogue Publish(const QList<CategoryRow>& rows);

private:
    bool CanStand(char16_t unit, TextKind kind);
    bool SurvivesCodePage936(char16_t unit);

    std::vector<signed char> m_survives = std::vector<signed char>(0x10000, -1);
};
