/*
 * Answers the requests of both domains from templates and offers held in memory. Start loads and
 * checks the data, then opens two servers that share one Answer method and differ only in a flag
 * telling which domain was asked. Answer routes by path, and the page methods fill a template and
 * encode it. Verification and sign-in are remembered only by the browser, as a cookie compared
 * with a token this object made when it was constructed.
 */
#include "DemoMarket.h"

#include "LoopbackHttpServer.h"
#include "PageTemplate.h"

#include "platform/CodePage936.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>

namespace {

QByteArray Html936() {
    return QByteArrayLiteral("text/html; charset=GBK");
}

// Load looks for each name with ".htm" added, and Page finds its template by the same name, so a
// new page needs an entry here.
QStringList TemplateNames() {
    return {QStringLiteral("offer-classic"), QStringLiteral("offer-modern"),
            QStringLiteral("verify"),        QStringLiteral("redirect"),
            QStringLiteral("signin"),        QStringLiteral("member"),
            QStringLiteral("index"),         QStringLiteral("not-found")};
}

bool AllDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    // Compares with ASCII "0" to "9" because QChar::isDigit would also accept the digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// The offer id of "/offer/ID.html"; empty for any other path.
QString OfferIdOfPath(const QByteArray& path) {
    const QString text = QString::fromLatin1(path);
    if (!text.startsWith(u"/offer/") || !text.endsWith(u".html"))
        return {};
    // Takes off the 7 characters of "/offer/" and the 5 of ".html": "/offer/123.html" has 15,
    // which leaves 3, "123". "/offer/.html" leaves nothing and is refused, as is an id of more
    // than 20 digits.
    const QStringView id = QStringView(text).mid(7, text.size() - 7 - 5);
    return id.size() <= 20 && AllDigits(id) ? id.toString() : QString();
}

// Where a passed verification returns to: an offer page of this site, nothing else.
QString SafeBackPath(const HttpRequest& request) {
    // The value is decoded before it is tested, so the check sees the path that will be used. A
    // "back" that fails does not end the search; a later one may still pass, and without any the
    // answer is "/".
    for (const auto& [key, value] : QueryItems(request.query)) {
        if (key != "back")
            continue;
        const QByteArray path = QByteArray::fromPercentEncoding(value);
        if (!OfferIdOfPath(path).isEmpty())
            return QString::fromLatin1(path);
    }
    return QStringLiteral("/");
}

// A form field of an "application/x-www-form-urlencoded" body.
QString FormValue(const QByteArray& body, const QByteArray& name) {
    for (const auto& [key, value] : QueryItems(body)) {
        if (key == name) {
            QByteArray bytes = value;
            // Plus signs must go before percent-decoding, or an encoded plus would turn into a
            // space too: "a+b%2Bc" gives "a b+c".
            bytes.replace('+', ' ');
            return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
        }
    }
    return {};
}

QByteArray NewToken() {
    QByteArray bytes(16, Qt::Uninitialized);
    // Four 32-bit numbers fill the 16 bytes exactly, so the two sizes must change together. The
    // hex form has 32 characters and needs no quoting in a cookie.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
    return bytes.toHex();
}

// Without an expiry the cookie lasts for the browser session, and "Path=/" sends it to the offer
// pages as well as to the page that set it.
QByteArray SessionCookie(const char* name, const QByteArray& value) {
    return QByteArray(name) + '=' + value + QByteArrayLiteral("; Path=/; HttpOnly; SameSite=Lax");
}

} // namespace

DemoMarket::DemoMarket(MarketOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_verifyToken(NewToken())
    , m_memberToken(NewToken()) {}

DemoMarket::~DemoMarket() = default;

// Opens no socket, so it can also serve a caller that only wants the addresses. It stops at the
// first failure, and what was read up to then stays in the members, so the object is usable only
// after a true result.
bool DemoMarket::Load(QString* error) {
    const QDir dir(m_options.pagesDir);
    const auto read = [&dir, error](const QString& name, QByteArray* bytes) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.fileName() + u": " + file.errorString();
            return false;
        }
        *bytes = file.readAll();
        return true;
    };
    for (const QString& name : TemplateNames()) {
        QByteArray bytes;
        if (!read(name + u".htm", &bytes))
            return false;
        m_pages.insert(name, QString::fromUtf8(bytes));
    }
    if (!read(QStringLiteral("detail.css"), &m_stylesheet))
        return false;
    QByteArray table;
    if (!read(QStringLiteral("offers.tsv"), &table))
        return false;
    DemoOfferTable offers = ReadDemoOffers(table);
    if (!offers.error.isEmpty()) {
        *error = dir.filePath(QStringLiteral("offers.tsv")) + u": " + offers.error;
        return false;
    }
    m_offers = offers.offers;

    // Every page is written in code page 936: a text it cannot hold is a mistake in the data.
    for (const DemoOffer& offer : m_offers) {
        // This must pick the template as OfferPage does, or the check would cover a page other
        // than the one served.
        const QString name = offer.layout == DemoOffer::Layout::Classic
                                 ? QStringLiteral("offer-classic")
                                 : QStringLiteral("offer-modern");
        QString missing;
        // Filling each offer's page here finds a placeholder without a value at start, where Page
        // could only answer 500 later.
        const std::optional<QString> page =
            FillTemplate(m_pages.value(name), OfferValues(offer), &missing);
        if (!page) {
            *error = name + u".htm: no value for {{" + missing + u"}}";
            return false;
        }
        // The text comes back unchanged from encoding and decoding only if the code page holds all
        // its characters.
        if (DecodeCodePage936(EncodeCodePage936(*page)) != *page) {
            *error = u"offer " + offer.id + u": its page cannot be written in code page 936";
            return false;
        }
    }
    // Checks the templates themselves, placeholders still in them, which also covers those that no
    // offer uses, such as the sign-in page.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (DecodeCodePage936(EncodeCodePage936(*it)) != *it) {
            *error = it.key() + u".htm cannot be written in code page 936";
            return false;
        }
    }
    return true;
}

// Loading comes first so that no request can meet missing templates or offers.
bool DemoMarket::Start(QString* error) {
    if (!Load(error))
        return false;
    // Both servers are children of this object, so Qt deletes them with it. The flag bound here is
    // how Answer learns which domain was asked.
    m_domainA =
        new LoopbackHttpServer([this](const HttpRequest& r) { return Answer(true, r); }, this);
    m_domainB =
        new LoopbackHttpServer([this](const HttpRequest& r) { return Answer(false, r); }, this);
    if (!m_domainA->Listen(m_options.domainA, error)) {
        *error = u"domain A: " + *error;
        return false;
    }
    if (!m_domainB->Listen(m_options.domainB, error)) {
        *error = u"domain B: " + *error;
        return false;
    }
    return true;
}

// Before Start the server pointer is null, so it is tested first and the address comes from the
// options instead.
QString DemoMarket::BaseUrlA() const {
    return m_domainA && m_domainA->IsListening() ? m_domainA->BaseUrl()
                                                 : BaseUrlOf(m_options.domainA);
}

QString DemoMarket::BaseUrlB() const {
    return m_domainB && m_domainB->IsListening() ? m_domainB->BaseUrl()
                                                 : BaseUrlOf(m_options.domainB);
}

QList<QPair<QString, QString>> DemoMarket::DemoAddresses() const {
    QList<QPair<QString, QString>> addresses;
    for (const DemoOffer& offer : m_offers) {
        // Anything but "b" means domain A; ReadDemoOffers has already refused values other than
        // "a" and "b".
        const QString base = offer.demoDomain == u"b" ? BaseUrlB() : BaseUrlA();
        addresses.append({offer.note, base + u"/offer/" + offer.id + u".html"});
    }
    return addresses;
}

// The first matching branch wins. The sign-in POST has to come before the refusal of other
// methods, which would otherwise answer it with 405; a GET of the same path falls through to the
// form further down.
HttpResponse DemoMarket::Answer(bool domainA, const HttpRequest& request) {
    HttpResponse response;
    const QByteArray& path = request.path;
    const bool read = request.method == "GET" || request.method == "HEAD";
    if (path == "/member/signin.htm" && request.method == "POST") {
        response = SignIn(request);
    } else if (!read) {
        response = Page(405, QStringLiteral("not-found"), {});
        // HTTP requires a 405 answer to list the methods that are allowed.
        response.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
    } else if (path == "/" || path == "/index.htm") {
        response = Page(200, QStringLiteral("index"), {{QStringLiteral("offers"), IndexList()}});
    } else if (path == "/static/detail.css") {
        response = HttpResponse::Make(200, QByteArrayLiteral("text/css"), m_stylesheet);
    } else if (const QString id = OfferIdOfPath(path); !id.isEmpty()) {
        response = OfferPage(domainA, request, id);
    } else if (path == "/punish/verify.htm") {
        response = Page(200, QStringLiteral("verify"),
                        {{QStringLiteral("back"), SafeBackPath(request).toHtmlEscaped()}});
    } else if (path == "/punish/pass.htm") {
        response = PassVerification(request);
    } else if (path == "/member/signin.htm") {
        response = Page(200, QStringLiteral("signin"), {});
    } else if (path == "/member/home.htm") {
        // The token is new for each object, so a cookie kept from an earlier run counts as not
        // signed in.
        const bool member = CookieValue(request, MemberCookie) == m_memberToken;
        response = Page(200, QStringLiteral("member"),
                        {{QStringLiteral("status"), member ? QStringLiteral("您已登录演示账号。")
                                                           : QStringLiteral("您还没有登录。")}});
    } else {
        response = Page(404, QStringLiteral("not-found"), {});
    }
    // Logged once the response exists, because the line ends with its status.
    if (m_options.verbose) {
        const QByteArray line = QByteArrayLiteral("market ") + (domainA ? 'a' : 'b') + ' ' +
                                request.method + ' ' + request.target + ' ' +
                                QByteArray::number(response.status) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return response;
}

// The page depends on the offer's access, the domain and the cookie. A script-redirect offer asked
// for on domain A passes both checks and gets its normal page, which ends the redirect instead of
// looping.
HttpResponse DemoMarket::OfferPage(bool domainA, const HttpRequest& request, const QString& id) {
    const DemoOffer* offer = Find(id);
    if (!offer)
        return Page(404, QStringLiteral("not-found"), {});
    if (offer->access == DemoOffer::Access::ScriptRedirect && !domainA) {
        const QString target = BaseUrlA() + u"/offer/" + offer->id + u".html";
        return Page(200, QStringLiteral("redirect"),
                    {{QStringLiteral("target_js"), JavaScriptEscaped(target)}});
    }
    if (offer->access == DemoOffer::Access::Verify &&
        CookieValue(request, VerifiedCookie) != m_verifyToken) {
        // The check page is served at the offer's own address with status 200. The id came through
        // OfferIdOfPath, so SafeBackPath will accept this path when it returns.
        return Page(
            200, QStringLiteral("verify"),
            {{QStringLiteral("back"), QString(u"/offer/" + offer->id + u".html").toHtmlEscaped()}});
    }
    const QString name = offer->layout == DemoOffer::Layout::Classic
                             ? QStringLiteral("offer-classic")
                             : QStringLiteral("offer-modern");
    return Page(200, name, OfferValues(*offer));
}

// Values go in as given, so callers escape them first. A placeholder without a value turns the
// answer into a plain 500, whatever status was asked for; pages called with no values must
// therefore have no placeholders.
HttpResponse DemoMarket::Page(int status, const QString& name,
                              const QHash<QString, QString>& values) const {
    QString missing;
    const std::optional<QString> page = FillTemplate(m_pages.value(name), values, &missing);
    if (!page)
        return HttpResponse::Make(500, QByteArrayLiteral("text/plain"),
                                  QByteArrayLiteral("template error\n"));
    return HttpResponse::Make(status, Html936(), EncodeCodePage936(*page));
}

// The token does not depend on the offer, so passing once opens each offer that asks for
// verification.
HttpResponse DemoMarket::PassVerification(const HttpRequest& request) const {
    HttpResponse response = HttpResponse::Redirect(302, SafeBackPath(request).toLatin1());
    response.headers.append(
        {QByteArrayLiteral("Set-Cookie"), SessionCookie(VerifiedCookie, m_verifyToken)});
    return response;
}

HttpResponse DemoMarket::SignIn(const HttpRequest& request) const {
    // Any member name signs in; the password is neither checked nor kept.
    const QString member = FormValue(request.body, QByteArrayLiteral("loginId")).trimmed();
    // A blank name or one over 32 characters shows the form again without setting a cookie.
    if (member.isEmpty() || member.size() > 32)
        return Page(200, QStringLiteral("signin"), {});
    // Status 303 makes the browser fetch the next page with GET, so reloading it does not send the
    // form again.
    HttpResponse response = HttpResponse::Redirect(303, QByteArrayLiteral("/member/home.htm"));
    response.headers.append(
        {QByteArrayLiteral("Set-Cookie"), SessionCookie(MemberCookie, m_memberToken)});
    return response;
}

// The pointer leads into m_offers and is valid only until that list changes, as it does in Load.
const DemoOffer* DemoMarket::Find(const QString& id) const {
    for (const DemoOffer& offer : m_offers) {
        if (offer.id == id)
            return &offer;
    }
    return nullptr;
}

QHash<QString, QString> DemoMarket::OfferValues(const DemoOffer& offer) const {
    return {
        {QStringLiteral("id"), offer.id.toHtmlEscaped()},
        {QStringLiteral("category"), offer.category.toHtmlEscaped()},
        {QStringLiteral("title"), offer.title.toHtmlEscaped()},
        {QStringLiteral("title_json"), JavaScriptEscaped(offer.title)},
        {QStringLiteral("price"), offer.price.toHtmlEscaped()},
        {QStringLiteral("price_json"), JavaScriptEscaped(offer.price)},
        {QStringLiteral("seller"), offer.seller.toHtmlEscaped()},
        {QStringLiteral("seller_json"), JavaScriptEscaped(offer.seller)},
        {QStringLiteral("seller_city"), offer.city.toHtmlEscaped()},
    };
}

QString DemoMarket::IndexList() const {
    QString list;
    for (const auto& [note, address] : DemoAddresses()) {
        // Recovers the id from the address that DemoAddresses built: ".../offer/123.html" leaves
        // "123.html" after the last slash, and dropping 5 characters gives "123". A change to the
        // address form must be followed here.
        const QString id = address.mid(address.lastIndexOf(u'/') + 1).chopped(5);
        const DemoOffer* offer = Find(id);
        list += u"    <li><a href=\"" + address.toHtmlEscaped() + u"\">" + address.toHtmlEscaped() +
                u"</a><span class=\"note\">" + (offer ? offer->title.toHtmlEscaped() : QString()) +
                u"：" + note.toHtmlEscaped() + u"</span></li>\n";
    }
    return list;
}
