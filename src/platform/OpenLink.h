// Opens an address in the user's default browser, but only a real web address.
#pragma once

#include "platform/LinkOpener.h"

#include <QString>

// Nothing happens for a blank text or one without "http"; beyond that the text is read as a
// browser reads an address, and only http or https addresses with a host are handed on, so a
// text from the service cannot start a program or open a local file.
void OpenLink(LinkOpener& links, const QString& text);
