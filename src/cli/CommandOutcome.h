// How a command ends on its way out: the message on standard error and the exit code.
#pragma once

#include "cli/Console.h"
#include "platform/Shutdown.h"

#include <QString>

inline const QString kProgramName = QStringLiteral("vorlena-lookup");

// One line on standard error: "vorlena-lookup: " + message, whose echoed arguments and page
// text reach the terminal harmless.
void Say(Console& console, const QString& message);

// An input or usage error: the message said, exit code Usage.
int Refuse(Console& console, const QString& message);

// The command ran and did not get what was asked: the message said, exit code Negative.
int Fail(Console& console, const QString& message);

// A run that a signal cut short: says so and gives 128 + the signal's number. No result is
// printed, since what an unwound command holds is no answer.
int Interrupted(Console& console, const Shutdown& shutdown);
