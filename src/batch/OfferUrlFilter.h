// Which URL list items are offer pages of the marketplace.
#pragma once

#include "session/Settings.h"

#include <QString>

// Begins with "http" or "Http" (so https passes and HTTP does not), holds "offer/"
// (case-sensitive), and its host, read as a browser reads the address, is one of the two
// marketplace domains or ends with "." and one of them; a domain given with a port wants that
// port. A domain that merely appears elsewhere in the text makes no offer of it. The item is
// never changed.
bool IsOfferUrl(const QString& item, const Settings& settings);
