/*
 * Answers HTTP requests on two loopback hosts, "a" and "b", which share one data folder and one
 * report store. Start opens the store and then the hosts; from then on each server hands its
 * requests to Answer with its host name. Answer picks one handler by failure setting, method and
 * path: the rule table, the report form, or a file looked up through DataFolder. Pages made here
 * are encoded in code page 936, and each response goes back to the server that asked, which writes
 * it out.
 */
#include "CompanionService.h"

#include "FileValidators.h"
#include "LoopbackHttpServer.h"
#include "RuleTableFile.h"

#include "platform/CodePage936.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

QByteArray Html936() {
    return QByteArrayLiteral("text/html; charset=gbk");
}

// Title and message go into the markup as they are, so a caller must escape text that is not its
// own, as Report does with toHtmlEscaped. The charset is named both here and in Html936; the two
// must agree with the encoder.
QByteArray Page936(const QString& title, const QString& message) {
    return EncodeCodePage936(u"<html><head><meta http-equiv=\"Content-Type\" "
                             u"content=\"text/html; charset=gbk\"><title>" +
                             title + u"</title></head><body><p>" + message +
                             u"</p></body></html>\n");
}

// Where a host listens, or would listen when it refuses connections.
QString BaseUrlOf(const LoopbackHttpServer* server, const LoopbackEndpoint& endpoint) {
    // The server is null until Start has made it and does not listen on a host that refuses; both
    // cases fall back to the configured endpoint. The leading "::" picks the global overload for
    // endpoints.
    return server && server->IsListening() ? server->BaseUrl() : ::BaseUrlOf(endpoint);
}

} // namespace

// The folder path is read from m_options, not from the moved-from parameter. This needs m_options
// to stay declared before m_folder in the class, since members are initialized in declaration
// order.
CompanionService::CompanionService(ServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_folder(QDir(m_options.dataDir).filePath(QStringLiteral("soft")),
               QByteArrayLiteral("/soft")) {}

CompanionService::~CompanionService() = default;

bool CompanionService::Start(QString* error) {
    if (!QDir(m_options.dataDir).exists()) {
        *error = m_options.dataDir + u": no such data folder";
        return false;
    }
    // The store is opened before a host listens, so that no report can arrive ahead of it.
    if (!m_reports.Open(m_options.databasePath, error))
        return false;

    const auto listen = [this, error](const QString& name,
                                      const LoopbackEndpoint& endpoint) -> LoopbackHttpServer* {
        // The handler outlives this call, so it captures the name by value. The server is a child
        // of this service and is destroyed with it.
        auto* server = new LoopbackHttpServer(
            [this, name](const HttpRequest& request) { return Answer(name, request); },
            m_options.limits, this);
        // Returning the silent server instead of null lets Start succeed, and its base URL is
        // still the configured one.
        if (m_options.failHost == name && m_options.failMode == ServiceOptions::FailMode::Refuse)
            return server; // never listens: connections to it are refused
        if (!server->Listen(endpoint, error)) {
            *error = u"host " + name + u": " + *error;
            delete server;
            return nullptr;
        }
        return server;
    };
    m_hostA = listen(QStringLiteral("a"), m_options.hostA);
    if (!m_hostA)
        return false;
    m_hostB = listen(QStringLiteral("b"), m_options.hostB);
    return m_hostB != nullptr;
}

QString CompanionService::BaseUrlA() const {
    return BaseUrlOf(m_hostA, m_options.hostA);
}

QString CompanionService::BaseUrlB() const {
    return BaseUrlOf(m_hostB, m_options.hostB);
}

// The order of the tests matters: a host set to fail answers 503 whatever the method or path.
// Under FailMode::Refuse that host never listens, so the 503 is seen only in the other case. After
// the method test, handlers deal with GET and HEAD alone; the server leaves out the body for HEAD.
HttpResponse CompanionService::Answer(const QString& host, const HttpRequest& request) {
    HttpResponse response;
    if (m_options.failHost == host) {
        response = HttpResponse::Make(
            503, Html936(),
            Page936(QStringLiteral("服务暂不可用"), QStringLiteral("服务器维护中，请稍后再试。")));
    } else if (request.method != "GET" && request.method != "HEAD") {
        response = HttpResponse::Make(
            405, Html936(), Page936(QStringLiteral("405"), QStringLiteral("只接受 GET 请求。")));
        // HTTP requires a 405 to list the methods that are allowed.
        response.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
    } else if (request.path == "/soft/qomra/get_lm2.asp") {
        // The path is compared still percent-encoded and with its case, so another spelling of it
        // falls through to the file lookup.
        response = RuleTable();
    } else if (request.path == "/soft/qomra/err_qomra.asp") {
        response = Report(host, request);
    } else {
        response = File(request);
    }
    if (m_options.verbose) {
        const QByteArray line = "service " + host.toLatin1() + ' ' + request.method + ' ' +
                                request.target + ' ' + QByteArray::number(response.status) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
    return response;
}

HttpResponse CompanionService::RuleTable() const {
    // The file is read again for each request, so an edited table shows in the next answer without
    // a restart.
    QFile file(QDir(m_options.dataDir).filePath(QStringLiteral("rule-table.txt")));
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::Make(
            500, Html936(), Page936(QStringLiteral("500"), QStringLiteral("规则表暂不可用。")));
    // The addresses are asked for at request time because a configured port 0 is replaced by the
    // port the system chose once the host listens.
    const QHash<QString, QString> placeholders{
        {QStringLiteral("SERVICE_HOST_A"), BaseUrlA()},
        {QStringLiteral("SERVICE_HOST_B"), BaseUrlB()},
        {QStringLiteral("LOGIN_PAGE_URL"), m_options.loginPageUrl},
    };
    const RuleTableFile table = ReadRuleTableFile(file.readAll(), placeholders);
    // The details go to stderr, while the client sees the same page as for a table that cannot be
    // opened.
    if (!table.error.isEmpty()) {
        const QByteArray line = "service: rule-table.txt: " + table.error.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return HttpResponse::Make(
            500, Html936(), Page936(QStringLiteral("500"), QStringLiteral("规则表暂不可用。")));
    }
    return HttpResponse::Make(200, Html936(), EncodeCodePage936(RuleTableAnswer(table.entries)));
}

// Parses the query, then stores the report under the host that received it. Parsing comes before
// the method is looked at, so HEAD with bad parameters gets 400 too. The same string carries the
// parser's message to the client but the store's message only to stderr.
HttpResponse CompanionService::Report(const QString& host, const HttpRequest& request) {
    QString problem;
    const std::optional<WrongCategoryReport> report =
        ParseWrongCategoryReport(request.query, &problem);
    if (!report)
        return HttpResponse::Make(400, Html936(),
                                  Page936(QStringLiteral("提交失败"),
                                          QStringLiteral("提交失败：参数有误（") +
                                              problem.toHtmlEscaped() + QStringLiteral("）。")));
    // HEAD gets the answer GET would get, without its body, and changes nothing.
    if (request.method == "GET" && !m_reports.Store(*report, host, &problem)) {
        const QByteArray line = "service: cannot store a report: " + problem.toUtf8() + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        return HttpResponse::Make(500, Html936(),
                                  Page936(QStringLiteral("提交失败"),
                                          QStringLiteral("提交失败：暂时无法保存，请稍后再试。")));
    }
    return HttpResponse::Make(
        200, Html936(),
        Page936(QStringLiteral("提交结果"), QStringLiteral("提交成功，感谢您的反馈！")));
}

// Turns the lookup's status into a response. A 400 from the lookup keeps its code but shows the
// same text as a 404.
HttpResponse CompanionService::File(const HttpRequest& request) const {
    const DataFolderLookup lookup = m_folder.Resolve(request.path);
    if (lookup.status == 301)
        return HttpResponse::Redirect(301, lookup.location);
    if (lookup.status != 200) {
        const QString code = QString::number(lookup.status);
        return HttpResponse::Make(lookup.status, Html936(),
                                  Page936(code, lookup.status == 403
                                                    ? QStringLiteral("禁止访问。")
                                                    : QStringLiteral("页面不存在。")));
    }
    QFile file(lookup.filePath);
    // The lookup found the file, but it can be gone or unreadable by now.
    if (!file.open(QIODevice::ReadOnly))
        return HttpResponse::Make(404, Html936(),
                                  Page936(QStringLiteral("404"), QStringLiteral("页面不存在。")));
    // The whole content is needed even for a 304, because the tag is a hash of it.
    const QByteArray content = file.readAll();
    const FileValidators validators =
        ValidatorsOf(content, QFileInfo(file).fileTime(QFileDevice::FileModificationTime));
    // The empty content type makes the server leave that header out of a 304. The validators below
    // are added to both answers.
    HttpResponse response = IsNotModified(request, validators)
                                ? HttpResponse::Make(304, QByteArray(), QByteArray())
                                : HttpResponse::Make(200, lookup.contentType, content);
    response.headers.append({QByteArrayLiteral("ETag"), validators.etag});
    response.headers.append({QByteArrayLiteral("Last-Modified"), validators.lastModified});
    // Kept copies are asked for again every time: a republished file shows at once.
    response.cacheControl = QByteArrayLiteral("no-cache");
    return response;
}
