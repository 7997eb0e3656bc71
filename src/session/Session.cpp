#include "session/Session.h"

Session::Session(const Services& services, Folders folders)
    : settings(services.settings)
    , shutdown(services.shutdown)
    , http(services.http)
    , prompts(services.prompts)
    , files(services.files)
    , links(services.links)
    , folders(std::move(folders))
    , hosts(ServiceHosts::Initial(settings))
    , m_timing(&services.timing) {}
