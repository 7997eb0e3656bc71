// One process of the program that saves one cookie in the shared file: PATH NAME [WAIT_MS].
#include "platform/ClientCookieFile.h"
#include "platform/SharedCookieJar.h"
#include "platform/Shutdown.h"

#include <QCoreApplication>
#include <QDateTime>

#include <chrono>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    SharedCookieJar jar;
    Shutdown shutdown;
    ClientCookieFile file(QString::fromLocal8Bit(argv[1]), jar, shutdown);
    if (argc > 3)
        file.SetLockWait(std::chrono::milliseconds(QByteArray(argv[3]).toLongLong()));
    QNetworkCookie cookie(argv[2], "1");
    cookie.setDomain(QStringLiteral("shop.test"));
    cookie.setPath(QStringLiteral("/"));
    cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    jar.insertCookie(cookie);
    const bool saved = file.Save();
    file.SetLockWait(std::chrono::milliseconds(0)); // the save on the way out adds nothing
    return saved ? 0 : 1;
}
