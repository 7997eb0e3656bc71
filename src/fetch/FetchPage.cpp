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

enum class Attempt { Completed, TimedOut, TooLarge, ShuttingDown };

// The reply holds what it received until it is read; past the cap it is given up, whether
// the server announced that much or just keeps sending.
bool OverCap(const QNetworkReply* reply, qint64 cap) {
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    return reply->bytesAvailable() > cap || (announced.isValid() && announced.toLongLong() > cap);
}

Attempt AwaitReply(const Session& session, QNetworkReply* reply, QDeadlineTimer deadline) {
    const qint64 cap = session.Limits().maxAnswerBytes;
    bool tooLarge = OverCap(reply, cap); // a reply started early may hold much already
    const auto stopWhenOverCap = [reply, cap, &tooLarge] {
        if (!tooLarge && OverCap(reply, cap)) {
            tooLarge = true;
            reply->abort();
        }
    };
    const QMetaObject::Connection onHeaders =
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, stopWhenOverCap);
    const QMetaObject::Connection onData =
        QObject::connect(reply, &QNetworkReply::readyRead, reply, stopWhenOverCap);
    Wait wait(session.shutdown);
    wait.WakeOn(reply, &QNetworkReply::finished);
    const WaitOutcome outcome = tooLarge
                                    ? WaitOutcome::Done
                                    : wait.Until([reply] { return reply->isFinished(); }, deadline);
    QObject::disconnect(onHeaders);
    QObject::disconnect(onData);
    if (tooLarge || OverCap(reply, cap))
        return Attempt::TooLarge;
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

// The address as a browser parses it: C0 controls and spaces around it removed, tabs and
// line breaks inside it dropped. The checks before this read the text as it stands.
QString ClientAddress(const QString& address) {
    const auto outer = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && outer(address.at(begin)))
        ++begin;
    while (end > begin && outer(address.at(end - 1)))
        --end;
    QString inner = address.mid(begin, end - begin);
    inner.removeIf([](QChar c) { return c == u'\t' || c == u'\n' || c == u'\r'; });
    return inner;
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

bool IsRestricted(const Session& session, const QString& page) {
    return text::Contains(page, u"请提交验证码后继续") || text::Contains(page, u"访问受限了") ||
           text::Contains(page, session.settings.securityCheckHost);
}

// The address after the "//" rule; no value when nothing is to be sent (empty text).
std::optional<QString> AddressToSend(const QString& requested) {
    QString address = requested;
    if (text::StartsWith(address, u"//"))
        address = u"https://" + text::MidToEnd(address, 3);
    if (!text::Contains(address, u"http") || text::IsBlank(address))
        return std::nullopt;
    return address;
}

} // namespace

std::optional<QUrl> FetchPageRequestUrl(const QString& requested) {
    const std::optional<QString> address = AddressToSend(requested);
    if (!address)
        return std::nullopt;
    QUrl url(ClientAddress(*address));
    if (!ClientAccepts(url))
        return std::nullopt;
    return url;
}

FetchedPage FetchPageTold(const Session& session, const QString& requested, FetchMode mode) {
    FetchedPage fetched;
    const std::optional<QString> toSend = AddressToSend(requested);
    if (!toSend) {
        fetched.text = QString();
        return fetched;
    }
    const QString& address = *toSend;

    const QUrl url(ClientAddress(address));
    fetched.answer = FetchAnswer::Refused;
    if (!ClientAccepts(url))
        return fetched;
    if (session.shutdown.IsRequested()) {
        fetched.answer = FetchAnswer::ShuttingDown;
        return fetched;
    }
    if (session.shutdown.WaitsEndBy().hasExpired()) {
        fetched.text = QString(); // the address's time is up: nothing more is sent for it
        return fetched;
    }

    const auto limit =
        mode == FetchMode::ShortWait ? session.Limits().shortFetch : session.Limits().normalFetch;
    // Replies started early for later steps hold no more than this fetch would take.
    session.http.SetAnswerLimit(session.Limits().maxAnswerBytes);
    // A request sent early is this first attempt: its limit runs from its own sending.
    HttpClient::Sent first = session.http.Get(url, limit);
    ReplyPtr reply(first.reply);
    Attempt attempt =
        first.late ? Attempt::TimedOut : AwaitReply(session, reply.get(), first.deadline);
    if (attempt == Attempt::TimedOut && !session.shutdown.WaitsEndBy().hasExpired()) {
        const HttpClient::Sent retry = session.http.Get(url, limit);
        reply.reset(retry.reply);
        attempt = AwaitReply(session, reply.get(), retry.deadline);
    }
    // An answer past the cap is a failed step, like a refused address, and is not asked again.
    if (attempt == Attempt::ShuttingDown || attempt == Attempt::TooLarge) {
        fetched.answer =
            attempt == Attempt::TooLarge ? FetchAnswer::TooLarge : FetchAnswer::ShuttingDown;
        return fetched;
    }

    QString page;
    // A status line means the server answered, even when the body then broke off or the
    // answer was one redirect too many.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (attempt == Attempt::TimedOut) {
        fetched.answer = FetchAnswer::TimedOut;
    } else {
        fetched.answer = status.isValid() ? FetchAnswer::Answered : FetchAnswer::NoConnection;
        fetched.status = status.toInt();
        if (!TransportFailed(reply.get()))
            page = DecodeCodePage936(session.http.ReadBody(*reply));
    }
    reply.reset();
    fetched.text = page;

    // The requested address decides, never the one the client was redirected to.
    if (text::Contains(address, session.settings.detailSkipHost) || fetched.Gone())
        return fetched;
    if (IsRestricted(session, page) && (text::Contains(address, session.settings.marketDomainB) ||
                                        text::Contains(address, session.settings.marketDomainA))) {
        const HandOffResult handedOff = session.BrowserHandOff().HandOffToBrowser(address);
        fetched.text = handedOff.page;
        fetched.handOff = handedOff.end;
    }
    return fetched;
}
