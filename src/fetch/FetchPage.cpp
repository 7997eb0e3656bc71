#include "fetch/FetchPage.h"

#include "platform/CodePage936.h"
#include "platform/Text.h"
#include "platform/Wait.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QUrl>

#include <memory>

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        // deleteLater would not run inside a nested wait; the reply is ours alone.
        reply->disconnect();
        if (reply->isRunning())
            reply->abort();
        delete reply;
    }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, ReplyDeleter>;

enum class Attempt { Completed, TimedOut, ShuttingDown };

Attempt AwaitReply(const FetchContext& context, QNetworkReply* reply,
                   std::chrono::milliseconds limit) {
    Wait wait(context.shutdown);
    wait.WakeOn(reply, &QNetworkReply::finished);
    const WaitOutcome outcome =
        wait.Until([reply] { return reply->isFinished(); }, QDeadlineTimer(limit));
    switch (outcome) {
    case WaitOutcome::Done:
        return Attempt::Completed;
    case WaitOutcome::TimedOut:
        return Attempt::TimedOut;
    case WaitOutcome::ShuttingDown:
        break;
    }
    return Attempt::ShuttingDown;
}

// The client takes web addresses only; anything else it refuses to open.
bool ClientAccepts(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// A connection that broke (refused, reset mid-body, too many redirects) yields no page; an
// HTTP error status still comes with the server's page.
bool TransportFailed(const QNetworkReply* reply) {
    const QNetworkReply::NetworkError e = reply->error();
    return e != QNetworkReply::NoError && e < QNetworkReply::ContentAccessDenied;
}

bool IsRestricted(const FetchContext& context, const QString& page) {
    return text::Contains(page, u"请提交验证码后继续") || text::Contains(page, u"访问受限了") ||
           text::Contains(page, context.settings.securityCheckHost);
}

} // namespace

FetchResult FetchPage(const FetchContext& context, const QString& requested, int mode) {
    QString address = requested;
    if (text::StartsWith(address, u"//"))
        address = u"https://" + text::MidToEnd(address, 3);
    if (!text::Contains(address, u"http") || text::IsBlank(address))
        return QString();

    const QUrl url(address);
    if (!ClientAccepts(url))
        return std::nullopt;
    if (context.shutdown.IsRequested())
        return std::nullopt;

    const auto limit = mode == 2 ? context.timing.shortFetch : context.timing.normalFetch;
    ReplyPtr reply(context.http.Get(url));
    Attempt attempt = AwaitReply(context, reply.get(), limit);
    if (attempt == Attempt::TimedOut) {
        reply.reset(context.http.Get(url));
        attempt = AwaitReply(context, reply.get(), limit);
    }
    if (attempt == Attempt::ShuttingDown)
        return std::nullopt;

    QString page;
    if (attempt == Attempt::Completed && !TransportFailed(reply.get()))
        page = DecodeCodePage936(reply->readAll());
    reply.reset();

    // The requested address decides, never the one the client was redirected to.
    if (text::Contains(address, context.settings.detailSkipHost))
        return page;
    if (IsRestricted(context, page) && (text::Contains(address, context.settings.marketDomainB) ||
                                        text::Contains(address, context.settings.marketDomainA)))
        return context.handOff.HandOffToBrowser(address);
    return page;
}
