// A front end that starts the browser program and then dies without a word: the test kills
// it and looks whether the program went with it.
#include "browserline/ProcessBrowserLink.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ProcessBrowserLink link(QString::fromLocal8Bit(argv[1]), {QStringLiteral("--offscreen")});
    QString problem;
    if (!link.Start(&problem)) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    std::printf("browser program %lld\n", static_cast<long long>(link.ProcessId()));
    std::fflush(stdout);
    return app.exec();
}
