// One wrong-category report as the service takes it from the query of its report address.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct WrongCategoryReport {
    QString offerId;                       // id: 1 to 20 digits
    QString lmid;                          // the category identifier the client found; may be empty
    QString ws;                            // always "s"
    QString f;                             // "1" no category, "2" wrong category
    std::optional<QString> installationId; // na, when the client sent one
};

// Validates every value; no value (and the reason in `problem`) for a report that is not
// well formed, so that nothing of it is stored. Values are percent-decoded once (UTF-8, an
// initial byte-order mark kept as a character); each key may appear once; keys the service
// does not know are ignored. No value may hold a control character (C0, DEL, C1), U+2028 or
// U+2029, a format character (U+FEFF among them) or a non-character; lmid is at most 64
// characters (code points).
std::optional<WrongCategoryReport> ParseWrongCategoryReport(const QByteArray& query,
                                                            QString* problem);
