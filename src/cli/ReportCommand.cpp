#include "cli/ReportCommand.h"
#include "cli/CliText.h"

#include "cli/CliSession.h"
#include "cli/CommandLine.h"
#include "cli/CommandOptions.h"
#include "cli/CommandOutcome.h"
#include "cli/EarlyRequests.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "platform/Text.h"
#include "report/WrongCategoryReport.h"

QString ReportCommand::Name() const {
    return QStringLiteral("report");
}

QString ReportCommand::Summary() const {
    return CliText::tr("Reports a wrong or missing category to the service.");
}

QString ReportCommand::Usage() const {
    return CliText::tr("[options] URL");
}

QString ReportCommand::Description() const {
    return CliText::tr("Reports a wrong or missing category for an offer address to the service\n"
                       "and prints the outcome message.");
}

QString ReportCommand::ExitCodes() const {
    return CliText::tr("  0  the service accepted the report (\"提交网址成功！\")\n"
                       "  1  the report was not accepted, or went without its category (no\n"
                       "     page, or the offer page is gone: 404 or 410)\n"
                       "  2  usage error, or the address failed the input check\n");
}

CliCommand::Operands ReportCommand::Positional() const {
    return {QStringLiteral("URL"), CliText::tr("The offer address whose category is wrong.")};
}

namespace {
QCommandLineOption KindOption() {
    return QCommandLineOption(
        QStringLiteral("kind"),
        CliText::tr("1: no category (没有类目), 2: wrong category (类目有误, the default)."),
        QStringLiteral("1|2"), QStringLiteral("2"));
}
} // namespace

QList<QCommandLineOption> ReportCommand::Options() const {
    return {KindOption(), JsonObjectOption(), BrowserOption(), TimeoutOption(), DeadlineOption()};
}

std::optional<QString> ReportCommand::Read(const QCommandLineParser& parser,
                                           const QStringList& operands) {
    if (auto message = ReadSeconds(parser, DeadlineOption(), m_given.deadline))
        return message;
    m_given.address = operands.first();
    m_given.json = parser.isSet(QStringLiteral("json"));
    m_given.browser = parser.isSet(QStringLiteral("browser"));
    const QString value = parser.value(QStringLiteral("kind"));
    if (value != u"1" && value != u"2")
        return CliText::tr("--kind takes 1 or 2, not '%1'.").arg(value);
    m_given.kind = ReportKind(value == u"1");
    return std::nullopt;
}

int ReportCommand::Run(CommandLine& cli) const {
    const ReportArguments& run = m_given;
    // Blanks that a pasted address brings along are no part of it.
    const QString address = text::TrimBlanks(run.address);
    if (const auto message = CheckReportAddress(address))
        return Refuse(cli.console, *message);
    if (const auto message = CheckReportOfferId(address))
        return Refuse(cli.console, *message);
    CliSession session(cli, run.browser);
    session.SetDeadline(run.deadline);
    SendEarlyRequests(cli.session.http, cli.session.settings, {kReportStamps, false, {address}});
    session.Start();
    session.BeginAddress();
    const ReportOutcome outcome = RunWrongCategoryReport(session.Context(), address, run.kind);
    if (cli.session.shutdown.IsRequested())
        return Interrupted(cli.console, cli.session.shutdown);
    if (session.ServiceSilent() && !outcome.accepted)
        session.SayServiceSilent();
    // A report without the category the page holds now tells the service nothing it can use.
    // A gone offer's page holds no category either, whatever its body says.
    const bool withoutCategory = !outcome.pageObtained || outcome.page.reason == NoPageReason::Gone;
    if (withoutCategory)
        Say(cli.console, CliText::tr("no page for %1 (%2); the report went without its category.")
                             .arg(address, session.NoPageReason(outcome.page).Said()));
    session.EndDeadline();
    if (run.json)
        cli.console.OutBytes(ReportOutcomeJson(outcome));
    else
        cli.console.Out(outcome.message + u'\n');
    return outcome.accepted && !withoutCategory ? exit_code::Success : exit_code::Negative;
}
