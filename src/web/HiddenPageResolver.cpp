#include "web/HiddenPageResolver.h"

#include "platform/Text.h"
#include "platform/Wait.h"
#include "web/SilentWebPage.h"

#include <QDeadlineTimer>
#include <QUrl>

#include <chrono>

HiddenPageResolver::HiddenPageResolver(WebProfile& profile, Shutdown& shutdown,
                                       const Timing& timing)
    : m_profile(profile)
    , m_shutdown(shutdown)
    , m_timing(timing) {}

HiddenPageResolver::~HiddenPageResolver() = default;

QWebEnginePage* HiddenPageResolver::Page() {
    if (!m_page)
        m_page = std::make_unique<SilentWebPage>(m_profile.Profile());
    return m_page.get();
}

namespace {

// A stopped load reports its end a moment later; a navigation started before that would be
// taken into the old load and report no start of its own.
constexpr std::chrono::seconds SettleLimit{2};

void StopAndSettle(QWebEnginePage* page, Shutdown& shutdown) {
    if (!page->isLoading())
        return;
    Wait wait(shutdown);
    wait.WakeOn(page, &QWebEnginePage::loadFinished);
    page->triggerAction(QWebEnginePage::Stop);
    wait.Until([page] { return !page->isLoading(); }, QDeadlineTimer(SettleLimit));
}

} // namespace

std::optional<QString> HiddenPageResolver::ResolveThroughBrowser(const QString& requested) {
    QString address = requested;
    if (text::StartsWith(address, u"//"))
        address = u"https://" + text::MidToEnd(address, 3);
    if (text::Left(address, 4) != u"http")
        return QString();
    const QUrl url(address);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return std::nullopt;
    if (m_shutdown.IsRequested())
        return std::nullopt;

    QWebEnginePage* page = Page();
    StopAndSettle(page, m_shutdown);
    // An address that differs from the document shown only after "#" moves within that
    // document: the browser reports neither a load start nor a finish, only the new location.
    // (The very address shown is loaded anew, with a start and a finish.)
    const QUrl shown = page->url();
    const bool sameDocument =
        url.hasFragment() && !page->isLoading() &&
        shown.adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) &&
        (!shown.hasFragment() ||
         shown.fragment(QUrl::FullyEncoded) != url.fragment(QUrl::FullyEncoded));
    // Right after a navigation is asked for, the page still reports the previous document,
    // so only a load that starts after the request counts.
    bool started = false;
    bool finished = false;
    bool moved = false;
    QObject thisCall;
    QObject::connect(page, &QWebEnginePage::loadStarted, &thisCall, [&] {
        started = true;
        finished = false;
    });
    QObject::connect(page, &QWebEnginePage::loadFinished, &thisCall, [&](bool) {
        if (started)
            finished = true;
    });
    QObject::connect(page, &QWebEnginePage::urlChanged, &thisCall, [&] { moved = true; });
    // Should the browser load the document anew after all, that load is awaited.
    const auto arrived = [&] { return finished || (sameDocument && moved && !started); };
    Wait wait(m_shutdown);
    wait.WakeOn(page, &QWebEnginePage::loadFinished);
    wait.WakeOn(page, &QWebEnginePage::urlChanged);
    page->load(url);
    const WaitOutcome outcome = wait.Until(arrived, QDeadlineTimer(m_timing.resolve));
    if (outcome == WaitOutcome::ShuttingDown)
        return std::nullopt;
    if (outcome == WaitOutcome::TimedOut)
        StopAndSettle(page, m_shutdown);
    return page->url().toString(QUrl::FullyEncoded);
}
