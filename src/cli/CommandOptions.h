// The options that several commands take, each with its one help text, and how their values
// are read.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <chrono>
#include <optional>

// query, report, batch: the browser window when the marketplace asks for a check or a login.
QCommandLineOption BrowserOption();
// Every command: the longest wait for one answer.
QCommandLineOption TimeoutOption();
// query, report, batch: the longest one address's whole work may take.
QCommandLineOption DeadlineOption();
// query, report: the result as one JSON object.
QCommandLineOption JsonObjectOption();
// category, search: one JSON object a line.
QCommandLineOption JsonLinesOption();

// Plain decimal seconds ("30", "0.5"), above 0 and at most a day.
std::optional<std::chrono::milliseconds> ParseSeconds(const QString& value);

// The value of `option` (one of SECONDS) into `limit` when it was given; the usage error's
// message when it is no such number.
std::optional<QString> ReadSeconds(const QCommandLineParser& parser,
                                   const QCommandLineOption& option,
                                   std::optional<std::chrono::milliseconds>& limit);
