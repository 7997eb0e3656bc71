// Shared by the fuzz targets: splitting one input into several fields, and property checks.
#pragma once

#include "platform/CodePage936.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Fields of a multi-argument input are separated by a NUL byte, which none of the real
// inputs needs.
inline constexpr char kFieldSeparator = '\0';

// Exactly `count` fields: the first count - 1 separators end a field each, the last field
// takes the rest, separators included; missing fields are empty.
inline QList<QByteArray> SplitFields(const uint8_t* data, size_t size, int count) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> fields;
    qsizetype from = 0;
    while (fields.size() + 1 < count) {
        const qsizetype at = input.indexOf(kFieldSeparator, from);
        if (at < 0)
            break;
        fields.append(input.sliced(from, at - from));
        from = at + 1;
    }
    fields.append(input.sliced(from));
    while (fields.size() < count)
        fields.append(QByteArray());
    return fields;
}

// The whole input as bytes.
inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input read as UTF-16 code units: reaches every unit, the ones that no code-page-936 text
// decodes to included.
inline QString Utf16Units(const uint8_t* data, size_t size) {
    QString units(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, (size / 2) * sizeof(char16_t));
    return units;
}

[[noreturn]] inline void Fail(const char* property, const char* file, int line) {
    std::fprintf(stderr, "property violated: %s (%s:%d)\n", property, file, line);
    std::abort();
}

// Without a working code-page-936 decoder every text would come out empty and the
// properties would hold trivially; no QCoreApplication is created in a fuzz target.
inline void RequireWorkingDecoder() {
    if (DecodeCodePage936(QByteArrayLiteral("\xc9\xcc\xc6\xb7\x80")) != u"\u5546\u54c1\u20ac"_qs)
        Fail("code page 936 decodes without an application object", __FILE__, __LINE__);
}

} // namespace fuzz

// A property that must hold for every input; a violation aborts, so libFuzzer keeps the input.
#define FUZZ_REQUIRE(condition) ((condition) ? void(0) : fuzz::Fail(#condition, __FILE__, __LINE__))
