// Offers the download page when the service publishes a newer version.
#pragma once

#include "session/Session.h"

#include <QString>

inline constexpr char16_t ProgramVersion[] = u"2.0";

// True when the version file's text names a version above ours once rounded to tenths.
bool IsNewerVersion(const QString& versionText);

void CheckForNewerVersion(Session& session);
