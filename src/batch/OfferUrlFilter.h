// Which URL list items are offer pages of the marketplace.
#pragma once

#include "session/Settings.h"

#include <QString>

// Begins with "http" or "Http" (so https passes and HTTP does not), holds one of the two
// marketplace domains and "offer/"; every test case-sensitive. The item is never changed.
bool IsOfferUrl(const QString& item, const Settings& settings);
