#include "cli/QueryCommand.h"
#include "cli/CliText.h"

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/SingleQuery.h"
#include "platform/Text.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <optional>

QString QueryCommand::Name() const {
    return QStringLiteral("query");
}

QString QueryCommand::Summary() const {
    return CliText::tr("Prints the name and category lines of offer addresses.");
}

QString QueryCommand::Usage() const {
    return CliText::tr("[options] URL...");
}

QString QueryCommand::Description() const {
    return CliText::tr("Looks up the product name and category path of an offer address and\n"
                       "prints the two result lines of the window, one per line (UTF-8).\n"
                       "With several addresses, or - to read them from standard input (one a\n"
                       "line), each is queried in turn on one rule table and one catalogue,\n"
                       "and its two lines are followed by a blank line.");
}

QString QueryCommand::ExitCodes() const {
    return CliText::tr("  0  the catalogue holds the offer's category (every offer's)\n"
                       "  1  the query ran, but no category was found (for one of them)\n"
                       "  2  usage error, or an address failed the input check (message on\n"
                       "     standard error; the other addresses are still queried)\n");
}

CliCommand::Operands QueryCommand::Positional() const {
    return {QStringLiteral("URL"),
            CliText::tr("Offer addresses, or - for one address a line from standard input."), true};
}

QList<QCommandLineOption> QueryCommand::Options() const {
    return {JsonObjectOption(), BrowserOption(), TimeoutOption(), DeadlineOption()};
}

std::optional<QString> QueryCommand::Read(const QCommandLineParser& parser,
                                          const QStringList& operands) {
    if (auto message = ReadSeconds(parser, DeadlineOption(), m_given.deadline))
        return message;
    if (operands.size() > 1 && operands.contains(QStringLiteral("-")))
        return CliText::tr("- (standard input) stands alone, without addresses.");
    m_given.addresses = operands;
    m_given.json = parser.isSet(QStringLiteral("json"));
    m_given.browser = parser.isSet(QStringLiteral("browser"));
    return std::nullopt;
}

namespace {

// No web address is this long, as the URL list reader counts an item: a longer line is read
// to its end in pieces but not kept (readLine takes one byte less than it is given).
constexpr qint64 kLongestLineBytes = 64 * 1024;
// What a message shows of a line that is no address.
constexpr qsizetype kShownPart = 40;

// The addresses of a run over several: the arguments in order, or the lines of standard input
// as they come (a pipe's first answers appear before its last address is written).
class AddressList {
public:
    AddressList(const QueryArguments& run, CommandLine& cli)
        : m_arguments(run.addresses) {
        if (m_arguments != QStringList{QStringLiteral("-")})
            return;
        m_arguments.clear();
        m_input = cli.input;
        if (!m_input) {
            m_stdin.open(stdin, QIODevice::ReadOnly);
            m_input = &m_stdin;
        }
    }

    // The next address; blank lines of the input are passed over. An argument or a line
    // loses the spaces, tabs and line breaks around it, as a pasted address does. `tooLong`
    // is set, and the line's beginning given, for a line longer than any web address.
    std::optional<QString> Next(bool& tooLong) {
        tooLong = false;
        if (!m_input) {
            if (m_next >= m_arguments.size())
                return std::nullopt;
            return text::TrimBlanks(m_arguments.at(m_next++));
        }
        for (;;) {
            QByteArray bytes = m_input->readLine(kLongestLineBytes + 2);
            if (bytes.isEmpty())
                return std::nullopt;
            if (!bytes.endsWith('\n') && bytes.size() > kLongestLineBytes) {
                // The rest of the line is read and dropped, piece by piece.
                for (QByteArray rest = bytes; !rest.isEmpty() && !rest.endsWith('\n');)
                    rest = m_input->readLine(kLongestLineBytes + 2);
                tooLong = true;
                return QString::fromUtf8(bytes.left(4 * kShownPart)).left(kShownPart);
            }
            QString line = QString::fromUtf8(bytes);
            while (line.endsWith(u'\n') || line.endsWith(u'\r'))
                line.chop(1);
            line = text::TrimBlanks(line);
            if (!line.isEmpty())
                return line;
        }
    }

private:
    QStringList m_arguments;
    qsizetype m_next = 0;
    QIODevice* m_input = nullptr;
    QFile m_stdin;
};

bool IsEmptyTable(const RuleTable& table) {
    return std::all_of(table.begin(), table.end(), [](const QString& v) { return v.isEmpty(); });
}

// What the result lines alone do not tell from "not found": a service that gave no rule
// table, and a page that did not come or is gone. The reason for the page, or none.
std::optional<QString> SayWhatWasMissing(CliSession& session, Console& console,
                                         const RuleTable& table, const SingleQueryResult& result,
                                         const QString& address) {
    if (IsEmptyTable(table)) {
        if (session.ServiceSilent())
            session.SayServiceSilent();
        else
            Say(console, CliText::tr("the rule table could not be fetched from the service."));
    }
    if (result.pageObtained && result.page.reason != NoPageReason::Gone)
        return std::nullopt;
    const CliSession::Reason reason = session.NoPageReason(result.page);
    Say(console, CliText::tr("no page for %1 (%2).").arg(address, reason.Said()));
    return reason.Written();
}

// Each address through the single query's checks and chain, on the rule table and catalogue
// that the run fetches once, as the batch does.
int RunQueryList(const QueryArguments& run, CommandLine& cli, bool one) {
    Console& console = cli.console;
    AddressList addresses(run, cli);
    std::optional<CliSession> session;
    RuleTable table;
    QueryCatalogue catalogue;
    int worst = exit_code::Success;
    bool any = false;
    bool tooLong = false;
    while (const std::optional<QString> address = addresses.Next(tooLong)) {
        any = true;
        if (tooLong) {
            Say(console, CliText::tr("%1…: a line longer than any web address, so no address.")
                             .arg(*address));
            worst = std::max(worst, exit_code::Usage);
            continue;
        }
        // A NUL would cut the address where the client reads it: no address holds one.
        const auto message =
            address->contains(QChar(0))
                ? std::optional<QString>(QStringLiteral("输入的商品网址有误，请检查！"))
                : CheckSingleQueryInput(*address);
        if (message) {
            Say(console, *address + u": " + *message);
            worst = std::max(worst, exit_code::Usage);
            continue;
        }
        if (!session) {
            session.emplace(cli, run.browser);
            session->SetDeadline(run.deadline);
            SendEarlyRequests(cli.session.http, cli.session.settings,
                              {kSingleQueryStamps, true, {*address}});
            session->Start();
            table = FetchRuleTable(session->Context(), kSingleQueryStamps);
        }
        session->BeginAddress();
        const SingleQueryResult result =
            RunSingleQueryOn(session->Context(), table, catalogue, *address);
        if (cli.session.shutdown.IsRequested())
            return Interrupted(console, cli.session.shutdown); // an unwound query has no result
        const std::optional<QString> noPage =
            SayWhatWasMissing(*session, console, table, result, *address);
        session->EndDeadline();
        if (run.json)
            console.OutBytes(QueryResultJson(result, *address, noPage));
        else if (one)
            console.Out(TerminalSafeText(result.nameLine) + u'\n' +
                        TerminalSafeText(result.categoryLine) + u'\n');
        else
            console.Out(TerminalSafeText(result.nameLine) + u'\n' +
                        TerminalSafeText(result.categoryLine) + u"\n\n");
        // A gone offer is no success, whatever its error page held.
        const bool found = result.found && result.page.reason != NoPageReason::Gone;
        worst = std::max(worst, found ? exit_code::Success : exit_code::Negative);
        if (cli.session.shutdown.IsRequested())
            return Interrupted(console, cli.session.shutdown); // the reader went: no more to do
    }
    if (!any)
        return Refuse(console, CliText::tr("no address on standard input."));
    return worst;
}

} // namespace

int QueryCommand::Run(CommandLine& cli) const {
    const QueryArguments& run = m_given;
    if (run.addresses.size() > 1 || run.addresses == QStringList{QStringLiteral("-")})
        return RunQueryList(run, cli, false);
    if (const auto message = CheckSingleQueryInput(text::TrimBlanks(run.addresses.first())))
        return Refuse(cli.console, *message); // the window's message box, no address
    return RunQueryList(run, cli, true);
}
