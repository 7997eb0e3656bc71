#include "web/HiddenPageResolver.h"

#include "platform/Text.h"
#include "platform/Wait.h"
#include "web/SilentWebPage.h"

#include <QDeadlineTimer>
#include <QUrl>

HiddenPageResolver::HiddenPageResolver(WebProfile& profile, Shutdown& shutdown,
                                       const Timing& timing, QObject* parent)
    : QObject(parent)
    , m_profile(profile)
    , m_shutdown(shutdown)
    , m_timing(timing) {
    m_limit.setSingleShot(true);
    m_limit.setTimerType(Qt::PreciseTimer);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        QWebEnginePage* page = m_page.get();
        page->triggerAction(QWebEnginePage::Stop);
        const QString location = page->url().toString(QUrl::FullyEncoded);
        // A load given up may still report later: its page goes, so that nothing of it can
        // reach the next resolution.
        m_call.reset();
        page->disconnect(this);
        m_page.release()->deleteLater();
        Finish(location);
    });
    connect(&m_shutdown, &Shutdown::requested, this, [this] {
        if (m_done)
            Finish(std::nullopt);
    });
}

HiddenPageResolver::~HiddenPageResolver() {
    m_call.reset();
}

QWebEnginePage* HiddenPageResolver::Page() {
    if (!m_page)
        m_page = std::make_unique<SilentWebPage>(m_profile.Profile());
    return m_page.get();
}

void HiddenPageResolver::Finish(const std::optional<QString>& location) {
    m_limit.stop();
    m_call.reset();
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(location);
    Q_EMIT answered();
}

void HiddenPageResolver::Start(const QString& requested, Done done) {
    if (m_done) {
        done(std::nullopt);
        return;
    }
    QString address = requested;
    if (text::StartsWith(address, u"//"))
        address = u"https://" + text::MidToEnd(address, 3);
    if (text::Left(address, 4) != u"http") {
        done(QString());
        return;
    }
    const QUrl url(address);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty() ||
        m_shutdown.IsRequested()) {
        done(std::nullopt);
        return;
    }
    m_done = std::move(done);

    // A page still loading (a script that keeps navigating) would take the new navigation into
    // its old load, which reports no start of its own: a fresh page instead.
    if (m_page && m_page->isLoading()) {
        m_page->disconnect(this);
        m_page.release()->deleteLater();
    }
    QWebEnginePage* page = Page();
    // An address that differs from the document shown only after "#" moves within that
    // document: the browser reports neither a load start nor a finish, only the new location.
    // (The very address shown is loaded anew, with a start and a finish.)
    const QUrl shown = page->url();
    const bool sameDocument =
        url.hasFragment() &&
        shown.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) &&
        (!shown.hasFragment() ||
         shown.fragment(QUrl::FullyEncoded) != url.fragment(QUrl::FullyEncoded));
    // Right after a navigation is asked for, the page still reports the previous document,
    // so only a load that starts after the request counts.
    m_call = std::make_unique<QObject>();
    auto started = std::make_shared<bool>(false);
    const auto arrived = [this, page] { Finish(page->url().toString(QUrl::FullyEncoded)); };
    connect(page, &QWebEnginePage::loadStarted, m_call.get(), [started] { *started = true; });
    connect(page, &QWebEnginePage::loadFinished, m_call.get(), [started, arrived](bool) {
        if (*started)
            arrived();
    });
    // Should the browser load the document anew after all, that load is awaited.
    if (sameDocument)
        connect(page, &QWebEnginePage::urlChanged, m_call.get(), [started, arrived] {
            if (!*started)
                arrived();
        });
    m_limit.start(m_timing.resolve);
    page->load(url);
}

std::optional<QString> HiddenPageResolver::ResolveThroughBrowser(const QString& address) {
    bool given = false;
    std::optional<QString> location;
    Start(address, [&given, &location](const std::optional<QString>& result) {
        given = true;
        location = result;
    });
    // The limit's timer or the engine ends it; shutdown ends the wait.
    Wait wait(m_shutdown);
    wait.WakeOn(this, &HiddenPageResolver::answered);
    wait.Until([&given] { return given; }, QDeadlineTimer(QDeadlineTimer::Forever));
    if (!given)
        Finish(std::nullopt);
    return location;
}
