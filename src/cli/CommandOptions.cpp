#include "cli/CommandOptions.h"

#include "cli/CliText.h"

#include <QRegularExpression>

QCommandLineOption BrowserOption() {
    return QCommandLineOption(
        QStringLiteral("browser"),
        CliText::tr("Opens the browser window when the marketplace asks for a check or a "
                    "login (needs a desktop). Without it such a page is skipped."));
}

QCommandLineOption TimeoutOption() {
    return QCommandLineOption(
        QStringLiteral("timeout"),
        CliText::tr("Waits at most SECONDS for each answer (and the script redirect), "
                    "instead of the window's limits (5 s at start-up, 60 s otherwise)."),
        QStringLiteral("SECONDS"));
}

QCommandLineOption DeadlineOption() {
    return QCommandLineOption(
        QStringLiteral("deadline"),
        CliText::tr("Gives each address at most SECONDS in all: its fetches, their retries, "
                    "the browser window and the script redirect. What it has by then is "
                    "its result."),
        QStringLiteral("SECONDS"));
}

QCommandLineOption JsonObjectOption() {
    return QCommandLineOption(QStringLiteral("json"),
                              CliText::tr("Prints the result as one JSON object."));
}

QCommandLineOption JsonLinesOption() {
    return QCommandLineOption(QStringLiteral("json"),
                              CliText::tr("Prints one JSON object a line instead."));
}

std::optional<std::chrono::milliseconds> ParseSeconds(const QString& value) {
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
    if (!form.match(value).hasMatch())
        return std::nullopt;
    const qsizetype point = value.indexOf(u'.');
    const qint64 whole = value.left(point < 0 ? value.size() : point).toLongLong();
    const QString fraction = point < 0 ? QString() : value.mid(point + 1).leftJustified(3, u'0');
    const std::chrono::milliseconds limit(whole * 1000 + fraction.toLongLong());
    if (limit.count() <= 0 || limit > std::chrono::hours(24))
        return std::nullopt;
    return limit;
}

std::optional<QString> ReadSeconds(const QCommandLineParser& parser,
                                   const QCommandLineOption& option,
                                   std::optional<std::chrono::milliseconds>& limit) {
    if (!parser.isSet(option))
        return std::nullopt;
    limit = ParseSeconds(parser.value(option));
    if (limit)
        return std::nullopt;
    return CliText::tr("%1 takes a number of seconds above 0, not '%2'.")
        .arg(u"--" + option.names().constFirst(), parser.value(option));
}
