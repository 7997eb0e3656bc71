#include "session/Session.h"

Session::Session(const Services& services, Folders given)
    : settings(services.settings)
    , shutdown(services.shutdown)
    , http(services.http)
    , prompts(services.prompts)
    , files(services.files)
    , links(services.links)
    , folders(std::move(given))
    , hosts(ServiceHosts::Initial(settings))
    , m_timing(&services.timing) {}
