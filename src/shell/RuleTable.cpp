#include "shell/RuleTable.h"

#include "fetch/FetchPage.h"
#include "platform/Text.h"
#include "shell/ServiceEndpoints.h"

// "abc#5#de#14#" puts "abc" in entry 5 and "de" in entry 14. Entries not named stay empty.
RuleTable ParseRuleTable(const QString& answer) {
    RuleTable table;
    QStringView rest(answer);
    while (rest.contains(u'#')) {
        const qsizetype valueEnd = rest.indexOf(u'#');
        const QStringView value = rest.first(valueEnd);
        rest = rest.sliced(valueEnd + 1);
        const qsizetype indexEnd = rest.indexOf(u'#');
        if (indexEnd < 0)
            break; // the answer ended before the index was closed
        // A bad or too large index drops its pair, but both parts are already consumed, so the
        // next pair is still read in step.
        const auto index = text::ParsePlainWholeNumber(rest.first(indexEnd));
        rest = rest.sliced(indexEnd + 1);
        if (index && *index <= 99)
            table[static_cast<size_t>(*index)] = value.toString();
    }
    return table;
}

bool IsRuleTableAnswer(const QString& answer) {
    return text::Contains(text::Trim(answer), u"qomra");
}

StartupRuleTable FetchStartupRuleTable(Session& session) {
    session.hosts = ServiceHosts::Initial(session.settings);
    StartupRuleTable result;
    FetchedPage fetched = FetchPageTold(
        session, StartupRuleTableAddress(session.hosts.PrimaryServiceBase), FetchMode::ShortWait);
    result.answered = fetched.answer == FetchAnswer::Answered;
    QString answer = fetched.text.value_or(QString());
    if (!IsRuleTableAnswer(answer)) {
        fetched = FetchPageTold(session,
                                StartupRuleTableAddress(session.settings.serviceHostB + u"/soft/"),
                                FetchMode::ShortWait);
        result.answered |= fetched.answer == FetchAnswer::Answered;
        answer = fetched.text.value_or(answer);
        std::swap(session.hosts.PrimaryServiceBase, session.hosts.SecondaryServiceBase);
    }
    result.valid = IsRuleTableAnswer(answer);
    if (result.valid)
        result.table = ParseRuleTable(answer);
    return result;
}

CommandRuleTable FetchCommandRuleTable(const Session& session, RuleTableStamps stamps) {
    const QString id = EncodeInstallationId(text::Trim(session.fields.InstallationId));
    CommandRuleTable result;
    FetchedPage fetched =
        FetchPageTold(session, RuleTableAddress(session.hosts.PrimaryServiceBase, id, stamps.first),
                      FetchMode::NormalWait);
    result.answered = fetched.answer == FetchAnswer::Answered;
    QString answer = fetched.text.value_or(QString());
    if (!IsRuleTableAnswer(answer)) {
        fetched = FetchPageTold(
            session, RuleTableAddress(session.hosts.SecondaryServiceBase, id, stamps.second),
            FetchMode::NormalWait);
        result.answered |= fetched.answer == FetchAnswer::Answered;
        answer = fetched.text.value_or(answer);
    }
    if (IsRuleTableAnswer(answer))
        result.table = ParseRuleTable(answer);
    return result;
}

// "0123456789abcdef" becomes "0a234e67891bcd5f"; applying it twice restores the original. Texts
// under 16 characters pass unchanged, which keeps the fixed positions in range.
QString EncodeInstallationId(const QString& id) {
    if (id.size() < 16)
        return id;
    QString out = id;
    std::swap(out[1], out[10]);
    std::swap(out[5], out[14]);
    return out;
}
