#include "platform/SystemProxyFactory.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {
// One answer per scheme, host and port: the rest of an address hardly ever picks another
// proxy, and a slow system is asked once per host, not once per page.
QString KeyOf(const QNetworkProxyQuery& query) {
    return QString::number(int(query.queryType())) + u' ' + query.protocolTag().toLower() + u"://" +
           query.peerHostName().toLower() + u':' + QString::number(query.peerPort());
}

QList<QNetworkProxy> Direct() {
    return {QNetworkProxy(QNetworkProxy::NoProxy)};
}
} // namespace

struct SystemProxyFactory::State {
    Lookup lookup;
    std::chrono::milliseconds wait;
    std::mutex mutex;
    std::condition_variable changed;
    QHash<QString, QList<QNetworkProxy>> answers;
    QSet<QString> asked; // waiting in line or being looked up
    std::deque<std::pair<QString, QNetworkProxyQuery>> queue;
    // A query gave up waiting and the worker has not caught up since: the system is slow,
    // and further queries go direct at once instead of each waiting again.
    bool late = false;
    bool workerStarted = false;
    bool stop = false;
};

SystemProxyFactory::SystemProxyFactory(std::chrono::milliseconds wait, Lookup lookup)
    : m_state(std::make_shared<State>()) {
    m_state->lookup = std::move(lookup);
    m_state->wait = wait;
}

SystemProxyFactory::~SystemProxyFactory() {
    const std::lock_guard lock(m_state->mutex);
    m_state->stop = true;
    m_state->changed.notify_all();
}

QList<QNetworkProxy> SystemProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    State& state = *m_state;
    const QString key = KeyOf(query);
    std::unique_lock lock(state.mutex);
    if (const auto found = state.answers.constFind(key); found != state.answers.constEnd())
        return *found;
    if (state.asked.contains(key))
        return Direct(); // its first query has waited already
    state.asked.insert(key);
    state.queue.emplace_back(key, query);
    if (!state.workerStarted) {
        state.workerStarted = true;
        // Detached: the process may end while a lookup still hangs; the worker holds the state.
        std::thread([shared = m_state] { Work(shared); }).detach();
    }
    state.changed.notify_all();
    if (state.late)
        return Direct();
    if (state.changed.wait_for(lock, state.wait, [&] { return state.answers.contains(key); }))
        return state.answers.value(key);
    state.late = true;
    // Direct rather than a guess: it is what the system answers where nothing is configured
    // (most machines), the request is not held up further, and the answer, once in, serves
    // the address's later requests.
    return Direct();
}

void SystemProxyFactory::Work(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stop || !state->queue.empty(); });
        if (state->stop)
            return;
        const auto [key, query] = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        QList<QNetworkProxy> answer = state->lookup(query);
        lock.lock();
        state->answers.insert(key, answer.isEmpty() ? Direct() : std::move(answer));
        if (state->queue.empty())
            state->late = false;
        state->changed.notify_all();
    }
}
