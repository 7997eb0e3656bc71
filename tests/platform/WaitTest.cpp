/*
 * Runs blocking waits against real timers and checks the outcome each one ends with: done, timed
 * out or shutting down. A wait takes a Shutdown, a condition and a deadline, and keeps handling
 * events while it blocks. Whatever is to end a wait must therefore be armed beforehand, since the
 * code after Until runs only once it has returned.
 */
#include "platform/Wait.h"

#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

class Flag : public QObject {
    Q_OBJECT
public:
    bool set = false;
    void Set() {
        // Stored before the signal goes out, because a directly connected waiter tests the
        // condition during the emit and would otherwise still read false.
        set = true;
        Q_EMIT changed();
    }
Q_SIGNALS:
    void changed();
};

class WaitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wakesOnSignal() {
        Shutdown shutdown;
        Flag flag;
        QTimer::singleShot(20, &flag, [&flag] { flag.Set(); });
        Wait wait(shutdown);
        wait.WakeOn(&flag, &Flag::changed);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(wait.Until([&] { return flag.set; }, QDeadlineTimer(10s)), WaitOutcome::Done);
        QVERIFY(clock.elapsed() < 5000); // woken by the signal, not by the deadline
    }

    void conditionAlreadyTrue() {
        Shutdown shutdown;
        Wait wait(shutdown);
        // The deadline has already expired here, so Done shows that the condition is tested before
        // the deadline.
        QCOMPARE(wait.Until([] { return true; }, QDeadlineTimer(0ms)), WaitOutcome::Done);
    }

    void deadlineRunsItsFullLength() {
        Shutdown shutdown;
        Wait wait(shutdown);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(wait.Until([] { return false; }, QDeadlineTimer(150ms)), WaitOutcome::TimedOut);
        // A coarse Qt timer may fire about 5% early, some 7 ms here; the wait must not return on
        // such an early wake-up.
        QVERIFY(clock.elapsed() >= 150);
    }

    void otherHandlersRunDuringTheWait() {
        Shutdown shutdown;
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&ticks] { ++ticks; });
        ticker.start(5);
        Wait wait(shutdown);
        wait.Until([] { return false; }, QDeadlineTimer(100ms));
        QVERIFY(ticks >= 3);
    }

    void shutdownEndsEveryWaitAtOnce() {
        Shutdown shutdown;
        QTimer::singleShot(20, &shutdown, [&shutdown] { shutdown.Request(); });
        Wait outer(shutdown);
        WaitOutcome inner = WaitOutcome::Done;
        // Starts at 5 ms inside the outer wait's event handling, so both waits are blocked when
        // the request comes at 20 ms. The outer Until cannot return before this handler does,
        // which makes inner final when it is compared.
        QTimer::singleShot(5, &shutdown, [&] {
            Wait nested(shutdown);
            inner = nested.Until([] { return false; }, QDeadlineTimer(10min));
        });
        QCOMPARE(outer.Until([] { return false; }, QDeadlineTimer(10min)),
                 WaitOutcome::ShuttingDown);
        QCOMPARE(inner, WaitOutcome::ShuttingDown);
        // And later waits do not start at all.
        Wait later(shutdown);
        QCOMPARE(later.Until([] { return false; }, QDeadlineTimer(10min)),
                 WaitOutcome::ShuttingDown);
    }

    void applicationQuitEndsTheWait() {
        Shutdown shutdown;
        WaitOutcome outcome = WaitOutcome::Done;
        // The wait has to begin inside exec(), because quit() only acts on a running event loop.
        QTimer::singleShot(0, QCoreApplication::instance(), [&] {
            QTimer::singleShot(20, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
            Wait wait(shutdown);
            outcome = wait.Until([] { return false; }, QDeadlineTimer(10min));
        });
        QCoreApplication::exec();
        QCOMPARE(outcome, WaitOutcome::ShuttingDown);
        QVERIFY(shutdown.IsRequested());
    }
};

QTEST_GUILESS_MAIN(WaitTest)
#include "WaitTest.moc"
