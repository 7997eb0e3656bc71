/*
 * Fetches the service's rule table from one of two hosts and parses it into 100 numbered texts.
 * The start-up exchange resets and settles the host order in the shared context; later fetches
 * read that order and the session's installation identifier, so start-up has to run first. An
 * answer without the sentinel counts as a failure and is never parsed.
 */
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

StartupRuleTable FetchStartupRuleTable(AppContext& context) {
    context.hosts = ServiceHosts::Initial(context.fetch.settings);
    QString answer = FetchPageOr(
        context.fetch, StartupRuleTableAddress(context.hosts.PrimaryServiceBase), 2, QString());
    if (!IsRuleTableAnswer(answer)) {
        answer = FetchPageOr(
            context.fetch, StartupRuleTableAddress(context.fetch.settings.serviceHostB + u"/soft/"),
            2, answer);
        // The swap follows from host A's failure alone, before host B's answer is checked.
        std::swap(context.hosts.PrimaryServiceBase, context.hosts.SecondaryServiceBase);
    }
    StartupRuleTable result;
    result.valid = IsRuleTableAnswer(answer);
    if (result.valid)
        result.table = ParseRuleTable(answer);
    return result;
}

RuleTable FetchRuleTable(const AppContext& context, qint64 firstStamp, qint64 secondStamp) {
    const QString id = EncodeInstallationId(text::Trim(context.session.InstallationId));
    QString answer = FetchPageOr(context.fetch,
                                 RuleTableAddress(context.hosts.PrimaryServiceBase, id, firstStamp),
                                 1, QString());
    if (!IsRuleTableAnswer(answer))
        answer = FetchPageOr(context.fetch,
                             RuleTableAddress(context.hosts.SecondaryServiceBase, id, secondStamp),
                             1, answer);
    // When neither host gives a table, callers get one with every entry empty, not an error.
    return IsRuleTableAnswer(answer) ? ParseRuleTable(answer) : RuleTable{};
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
