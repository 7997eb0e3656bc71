// Closing the console, logoff and shutdown, through the handlers' own entry points: a real
// console close or logoff cannot be caused from a test (nor under Wine).
#include "platform/InterruptWatcher.h"

#include <QTest>

#include <atomic>
#include <optional>
#include <thread>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace std::chrono_literals;

namespace {
// Windows' numbers for the console events.
constexpr unsigned long kCtrlC = 0;
constexpr unsigned long kClose = 2;
constexpr unsigned long kLogoff = 5;
} // namespace

class ConsoleEventsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ctrlCReturnsAtOnce() {
        Shutdown shutdown;
        const InterruptWatcher watcher(shutdown, 60s);
        std::atomic<int> result{-1};
        std::thread system([&] { result = InterruptWatcher::HandleConsoleEvent(kCtrlC); });
        system.join(); // without the event loop's help: the handler does not wait
        QCOMPARE(result.load(), 1);
        QTRY_VERIFY(shutdown.IsRequested());
    }

    void closingWaitsForTheProgram_data() {
        QTest::addColumn<unsigned long>("event");
        QTest::newRow("console closed") << kClose;
        QTest::newRow("logoff") << kLogoff;
    }
    void closingWaitsForTheProgram() {
        QFETCH(unsigned long, event);
        Shutdown shutdown;
        std::atomic<int> result{-1};
        std::optional<std::thread> system;
        {
            const InterruptWatcher watcher(shutdown, 60s);
            system.emplace([&] { result = InterruptWatcher::HandleConsoleEvent(event); });
            QTRY_VERIFY(shutdown.IsRequested());
            QCOMPARE(result.load(), -1); // the program is still writing what it holds
        }
        system->join();
        QCOMPARE(result.load(), 1);
    }

    void closingGivesUpAtTheLimit() {
        Shutdown shutdown;
        const InterruptWatcher watcher(shutdown, 20ms);
        std::atomic<int> result{-1};
        std::thread system([&] { result = InterruptWatcher::HandleConsoleEvent(kClose); });
        system.join();
        QCOMPARE(result.load(), 1);
    }

    void noWatcherNoAnswer() { QVERIFY(!InterruptWatcher::HandleConsoleEvent(kClose)); }

    void sessionEndWaitsForTheProgram() {
#ifndef Q_OS_WIN
        QSKIP("logoff and shutdown reach a window on Windows only");
#else
        Shutdown shutdown;
        std::atomic<LRESULT> query{-1};
        std::atomic<int> ended{0};
        std::optional<std::thread> session;
        {
            const InterruptWatcher watcher(shutdown, 60s);
            const auto window = static_cast<HWND>(watcher.SessionEndWindow());
            QVERIFY(window);
            QVERIFY(!IsWindowVisible(window));
            // The system sends both from outside; sent from another thread, they run on the
            // window's own.
            session.emplace([&] {
                query = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
                SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
                ended = 1;
            });
            QTRY_VERIFY(shutdown.IsRequested());
            QCOMPARE(query.load(), LRESULT(TRUE));
            QCOMPARE(ended.load(), 0);
        }
        session->join();
        QCOMPARE(ended.load(), 1);
#endif
    }
};

QTEST_GUILESS_MAIN(ConsoleEventsTest)
#include "ConsoleEventsTest.moc"
