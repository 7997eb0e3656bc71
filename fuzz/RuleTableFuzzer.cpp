// ParseRuleTable on any service answer, checked against a step-by-step reading of the format.
#include "FuzzSupport.h"

#include "platform/CodePage936.h"
#include "platform/Text.h"
#include "shell/RuleTable.h"

namespace {

// An index is plain decimal digits with spaces around; leading zeros do not change it.
std::optional<int> ReadIndex(const QString& indexText) {
    const QString digits = text::Trim(indexText);
    if (digits.isEmpty())
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (!text::IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 99)
            return std::nullopt;
    }
    return value;
}

// The pairs taken one by one from the front, each "#" searched from the start of the rest.
RuleTable ReadPairs(const QString& answer) {
    RuleTable table;
    QString rest = answer;
    while (text::Contains(rest, u"#")) {
        const QString value = text::Before(rest, u"#");
        rest = text::After(rest, u"#");
        if (!text::Contains(rest, u"#"))
            break;
        const QString index = text::Before(rest, u"#");
        rest = text::After(rest, u"#");
        if (const auto entry = ReadIndex(index))
            table[static_cast<size_t>(*entry)] = value;
    }
    return table;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireWorkingDecoder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = DecodeCodePage936(fuzz::Bytes(data, size));
    const RuleTable table = ParseRuleTable(answer);

    FUZZ_REQUIRE(table == ReadPairs(answer));
    qsizetype stored = 0;
    for (const QString& entry : table) {
        FUZZ_REQUIRE(!entry.contains(u'#'));
        // A value always stands in the answer closed by its "#".
        FUZZ_REQUIRE(entry.isEmpty() || text::Contains(answer, QString(entry + u'#')));
        stored += entry.size();
    }
    // Each entry comes from its own stretch of the answer.
    FUZZ_REQUIRE(stored <= answer.size());
    if (!text::Contains(answer, u"#"))
        FUZZ_REQUIRE(table == RuleTable{});

    // The sentinel test must hold up to any answer too.
    const bool valid = IsRuleTableAnswer(answer);
    FUZZ_REQUIRE(valid == text::Contains(answer, u"qomra"));
    return 0;
}
