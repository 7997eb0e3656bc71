// vorlena-bench-server: the service's files and offer pages on loopback, every answer after
// the same delay. A process of its own, so that serving never runs in the event loop that is
// being measured, and curl and the program meet the very same server.
//
// Prints "listening <base url>" once ready. Commands on standard input, one a line:
//   log    every request since the last clear: "request <target>" lines, then "end"
//   stats  "stats <requests> <connections> <bytes received> <bytes sent>"
//   clear  forgets the requests and the byte counts
// It ends at the end of its input, on "quit", or after --max-seconds.
#include "BenchCorpus.h"
#include "support/TestHttpServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

void Print(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

TestResponse Delayed(QByteArray body, int delayMs) {
    TestResponse response = TestResponse::Ok(std::move(body));
    response.delayMs = delayMs;
    return response;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption listen(u"listen"_qs, u"address:port (port 0: any free one)"_qs,
                                    u"address:port"_qs, u"127.0.0.1:0"_qs);
    const QCommandLineOption delay(u"delay-ms"_qs, u"delay of every answer"_qs, u"ms"_qs, u"0"_qs);
    const QCommandLineOption offers(u"offers"_qs, u"offer pages served"_qs, u"n"_qs, u"200"_qs);
    const QCommandLineOption pageBytes(u"page-bytes"_qs, u"size of an offer page"_qs, u"bytes"_qs,
                                       u"307200"_qs);
    const QCommandLineOption categories(u"categories"_qs, u"categories in the catalogue"_qs,
                                        u"n"_qs, u"20000"_qs);
    const QCommandLineOption maxSeconds(u"max-seconds"_qs, u"ends by itself after this long"_qs,
                                        u"s"_qs, u"900"_qs);
    const QCommandLineOption pace(u"pace"_qs, u"all answers share this many bytes a second"_qs,
                                  u"bytes"_qs, u"0"_qs);
    const QCommandLineOption validators(
        u"validators"_qs, u"the catalogue files carry ETag and Last-Modified, and answer 304"_qs);
    const QCommandLineOption sharedPrefix(
        u"shared-prefix"_qs,
        u"instead: a catalogue of --category-bytes whose records share a prefix this long"_qs,
        u"chars"_qs, u"0"_qs);
    const QCommandLineOption categoryBytes(
        u"category-bytes"_qs, u"size of the shared-prefix catalogue's category file"_qs,
        u"bytes"_qs, u"3800000"_qs);
    parser.addOptions({listen, delay, offers, pageBytes, categories, maxSeconds, pace, validators,
                       sharedPrefix, categoryBytes});
    parser.process(app);

    const int delayMs = parser.value(delay).toInt();
    const int sharedPrefixChars = parser.value(sharedPrefix).toInt();
    const BenchCatalogue catalogue =
        sharedPrefixChars > 0
            ? MakeSharedPrefixCatalogue(parser.value(categoryBytes).toLongLong(), sharedPrefixChars)
            : MakeBenchCatalogue(parser.value(categories).toInt());
    if (!catalogue.error.isEmpty()) {
        std::fprintf(stderr, "catalogue refused: %s\n", qPrintable(catalogue.error));
        return 1;
    }

    TestHttpServer server;
    server.Route("/soft/qomra/get_lm2.asp", Delayed(BenchRuleTableAnswer(), delayMs));
    server.Route("/soft/qomra/s_ver.txt", Delayed(BenchVersionFile(), delayMs));
    const auto file = [&](const QByteArray& body, const QByteArray& etag) {
        if (!parser.isSet(validators))
            return Delayed(body, delayMs);
        TestResponse response =
            TestResponse::Validated(body, etag, QByteArrayLiteral("Tue, 01 Dec 2026 08:00:00 GMT"));
        response.delayMs = delayMs;
        return response;
    };
    server.Route("/soft/qomra/qomra_f1.txt", file(catalogue.prefixFile, "\"f1-1\""));
    server.Route("/soft/qomra/qomra_f2.txt", file(catalogue.categoryFile, "\"f2-1\""));
    server.SetPace(parser.value(pace).toLongLong());
    server.Route("/stall", TestResponse::Stall());
    const int offerCount = parser.value(offers).toInt();
    const qsizetype bytes = parser.value(pageBytes).toLongLong();
    for (int k = 0; k < offerCount; ++k) {
        const QString category = BenchPageCategory(catalogue.identifiers, k);
        server.Route(BenchOfferPath(k).toUtf8(),
                     Delayed(BenchOfferPage(k, category, bytes), delayMs));
    }

    const QString where = parser.value(listen);
    const qsizetype colon = where.lastIndexOf(u':');
    const QHostAddress address(where.left(colon));
    const quint16 port = quint16(where.mid(colon + 1).toUInt());
    if (colon < 0 || address.isNull() || !address.isLoopback() || !server.Listen(address, port)) {
        std::fprintf(stderr, "cannot listen on %s (loopback only)\n", qPrintable(where));
        return 1;
    }
    Print("listening " + server.BaseUrl().toUtf8());

    auto command = [&](const QByteArray& line) {
        if (line == "log") {
            for (const ReceivedRequest& request : server.Requests())
                Print("request " + request.target);
            Print("end");
        } else if (line == "stats") {
            Print("stats " + QByteArray::number(server.Requests().size()) + ' ' +
                  QByteArray::number(server.ConnectionsAccepted()) + ' ' +
                  QByteArray::number(server.BytesReceived()) + ' ' +
                  QByteArray::number(server.BytesSent()));
        } else if (line == "clear") {
            server.ClearRequests();
            server.ClearCounts();
        } else if (line == "quit") {
            QCoreApplication::quit();
        }
    };
    // The reader blocks in the standard library; each line is handled on the main thread.
    std::thread reader([&app, command] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QByteArray text = QByteArray::fromStdString(line).trimmed();
            QMetaObject::invokeMethod(&app, [command, text] { command(text); });
        }
        QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); });
    });
    reader.detach();

    QTimer::singleShot(parser.value(maxSeconds).toInt() * 1000, &app,
                       [] { QCoreApplication::quit(); });
    const int result = app.exec();
    std::fflush(stdout);
    // The reader may still be blocked on input: leave without joining it.
    std::_Exit(result);
}
