#include "platform/InterruptWatcher.h"

#include <QTest>

#include <csignal>

class InterruptWatcherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalsBecomeAShutdownRequest_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("terminate") << int(SIGTERM);
    }
    void signalsBecomeAShutdownRequest() {
#ifndef Q_OS_UNIX
        QSKIP("signals are a Unix matter; the console handler serves Windows");
#endif
        QFETCH(int, signal);
        Shutdown shutdown;
        {
            const InterruptWatcher watcher(shutdown);
            std::raise(signal);
            QVERIFY(!shutdown.IsRequested()); // the request is made on the event loop
            QTRY_VERIFY(shutdown.IsRequested());
        }
    }
};

QTEST_GUILESS_MAIN(InterruptWatcherTest)
#include "InterruptWatcherTest.moc"
