// How a command ends on its way out: the message on standard error and the exit code.
#pragma once

#include "cli/Console.h"
#include "platform/Shutdown.h"

#include <QString>

inline const QString kProgramName = QStringLiteral("vorlena-lookup");

// An input or usage error: the message as it stands, exit code Usage.
int Refuse(Console& console, const QString& message);

// The command ran and did not get what was asked: "vorlena-lookup: " + message, exit code
// Negative.
int Fail(Console& console, const QString& message);

// A run that a signal cut short: says so and gives 128 + the signal's number. No result is
// printed, since what an unwound command holds is no answer.
int Interrupted(Console& console, const Shutdown& shutdown);
