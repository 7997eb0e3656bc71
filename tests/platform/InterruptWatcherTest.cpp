/*
 * Raises real signals in the test's own process and checks that a live InterruptWatcher passes
 * each one to its Shutdown, by number and only once the event loop runs. Another test calls
 * Shutdown directly, without a watcher.
 */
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
#ifdef Q_OS_UNIX
        QTest::newRow("terminal closed") << int(SIGHUP);
#endif
    }
    void signalsBecomeAShutdownRequest() {
#ifndef Q_OS_UNIX
        QSKIP("signals are a Unix matter; the console handler serves Windows");
#endif
        QFETCH(int, signal);
        Shutdown shutdown;
        {
            // The watcher has to exist before the raise: by default each of these signals would
            // end the test process.
            const InterruptWatcher watcher(shutdown);
            std::raise(signal);
            QVERIFY(!shutdown.IsRequested()); // the request is made on the event loop
            QTRY_VERIFY(shutdown.IsRequested());
            // The request names its signal, for an exit status of 128 + its number.
            QCOMPARE(shutdown.Signal(), signal);
        }
    }

    void firstSignalIsTheOneNamed() {
        Shutdown shutdown;
        shutdown.RequestForSignal(SIGTERM);
        shutdown.RequestForSignal(SIGINT);
        QCOMPARE(shutdown.Signal(), int(SIGTERM));
        Shutdown plain;
        plain.Request();
        // A request made without a signal reports 0, which is no signal's number.
        QCOMPARE(plain.Signal(), 0);
    }
};

QTEST_GUILESS_MAIN(InterruptWatcherTest)
#include "InterruptWatcherTest.moc"
