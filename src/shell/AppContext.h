// Everything a command's core needs, so the window, the CLI and the tests drive one code.
#pragma once

#include "fetch/FetchContext.h"
#include "fetch/Resolver.h"
#include "platform/FileChooser.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "session/ServiceHosts.h"
#include "session/SessionFields.h"

struct AppContext {
    FetchContext fetch;
    SessionFields& session;
    ServiceHosts& hosts;
    Prompts& prompts;
    LinkOpener& links;
    Resolver& resolver;
};
