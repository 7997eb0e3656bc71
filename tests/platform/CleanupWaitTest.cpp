/*
 * Checks from a second thread that RequestAndWait() passes the shutdown request to the event loop
 * and returns true after Finished() or false at the limit.
 */
#include "platform/CleanupWait.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

class CleanupWaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void waitsUntilTheProgramHasFinished() {
        Shutdown shutdown;
        CleanupWait cleanup(shutdown);
        std::atomic<int> result{-1};
        std::thread system([&] { result = cleanup.RequestAndWait(60s) ? 1 : 0; });
        // The request is made on the event loop, which is free to unwind the command.
        QTRY_VERIFY(shutdown.IsRequested());
        // The request has arrived, but the waiting thread must still be blocked; -1 means it has
        // not returned.
        QCOMPARE(result.load(), -1);
        cleanup.Finished();
        system.join();
        QCOMPARE(result.load(), 1);
    }

    void givesUpAtTheLimit() {
        Shutdown shutdown;
        CleanupWait cleanup(shutdown);
        std::atomic<int> result{-1};
        std::thread system([&] { result = cleanup.RequestAndWait(20ms) ? 1 : 0; });
        system.join();
        QCOMPARE(result.load(), 0);
        // join() kept the event loop from running, so the request is delivered only now, after the
        // wait gave up.
        QTRY_VERIFY(shutdown.IsRequested());
    }

    void afterTheEndNothingReachesTheShutdown() {
        auto shutdown = std::make_unique<Shutdown>();
        CleanupWait cleanup(*shutdown);
        cleanup.Finished();
        cleanup.Request();
        QVERIFY(cleanup.RequestAndWait(60s)); // at once
        // Would deliver a request still queued, which the next check needs to be meaningful.
        QCoreApplication::processEvents();
        QVERIFY(!shutdown->IsRequested());
    }
};

QTEST_GUILESS_MAIN(CleanupWaitTest)
#include "CleanupWaitTest.moc"
