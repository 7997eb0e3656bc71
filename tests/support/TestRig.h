// Settings, limits and an HTTP client pointed at the test's own loopback servers.
#pragma once

#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "support/Recorders.h"

#include <QTemporaryDir>

#include <chrono>

inline Settings TestSettings(const QString& serviceHostA = QStringLiteral("http://127.0.0.1:9"),
                             const QString& serviceHostB = QStringLiteral("http://127.0.0.1:7")) {
    Settings s;
    s.serviceHostA = serviceHostA;
    s.serviceHostB = serviceHostB;
    s.marketDomainA = QStringLiteral("market-a.vorlena.test");
    s.marketDomainB = QStringLiteral("market-b.vorlena.test");
    s.securityCheckHost = QStringLiteral("sec.vorlena.test");
    s.detailSkipHost = QStringLiteral("detail-skip.vorlena.test");
    s.loginPageUrl = QStringLiteral("http://127.0.0.1:9/member/signin.htm");
    s.offerPageBase = QStringLiteral("http://offer.vorlena.test");
    s.companionToolPageUrl = QStringLiteral("http://127.0.0.1:9/soft/kestal.htm");
    s.downloadPageUrl = serviceHostB + u"/soft/qomra";
    s.userAgent = QStringLiteral("VorlenaTest/1.0");
    return s;
}

// Limits short enough that a stalled server costs a test a fraction of a second.
inline Timing ShortTiming() {
    using namespace std::chrono_literals;
    // A scripted delay of 400 ms is longer than shortFetch but shorter than normalFetch; keep that
    // gap when changing the values.
    Timing t;
    t.shortFetch = 300ms;
    t.normalFetch = 600ms;
    t.handOff = 1s;
    t.resolve = 1s;
    t.capture = 2s;
    t.quitCapture = 500ms;
    return t;
}

// The run's services as recorders and loopback clients, and the session on them, whose browser
// is the recorders'. Settings and limits may be changed after it is made: the session reads
// them where they are.
struct TestRig {
    Settings settings;
    Timing timing;
    Shutdown shutdown; // before the client, whose cookie file's last save may wait on it
    HttpClient http;
    RecordingHandOff handOff;
    RecordingPrompts prompts;
    RecordingLinkOpener links;
    ScriptedFileChooser files;
    ScriptedResolver resolver;
    QTemporaryDir documents;
    Session session;

    explicit TestRig(Settings s = TestSettings(), Timing t = ShortTiming())
        : settings(std::move(s))
        , timing(t)
        , http(settings.userAgent, HttpClient::Proxy::None)
        , session({settings, timing, shutdown, http, prompts, files, links},
                  {documents.path(), documents.filePath(QStringLiteral("web")), QString()}) {
        session.UseBrowser(handOff, resolver);
    }
};

// A test's application state: the rig, with the session's fields and host order by the names
// that the commands' tests use.
struct AppRig {
    TestRig rig;
    Session& context;
    SessionFields& session;
    ServiceHosts& hosts;

    AppRig(const QString& hostA, const QString& hostB, Timing timing = ShortTiming())
        : rig(TestSettings(hostA, hostB), timing)
        , context(rig.session)
        , session(rig.session.fields)
        , hosts(rig.session.hosts) {}
};
