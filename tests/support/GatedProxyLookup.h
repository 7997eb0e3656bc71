// A system proxy lookup that answers only once the test opens its gate, as an automatic
// detection that takes seconds would.
#pragma once

#include "platform/SystemProxyFactory.h"

#include <QList>
#include <QNetworkProxy>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class GatedProxyLookup {
public:
    GatedProxyLookup()
        : m_state(std::make_shared<State>()) {}
    // A lookup left waiting would outlive the test.
    ~GatedProxyLookup() { Open(QNetworkProxy(QNetworkProxy::NoProxy)); }
    GatedProxyLookup(const GatedProxyLookup&) = delete;
    GatedProxyLookup& operator=(const GatedProxyLookup&) = delete;

    SystemProxyFactory::Lookup Lookup() const {
        return [state = m_state](const QNetworkProxyQuery& query) {
            std::unique_lock lock(state->mutex);
            state->queries << query;
            state->threads << QThread::currentThread();
            // A client that waited for this answer would hang the test: after a while it
            // comes anyway, counted, so that such a test fails instead.
            const bool opened = state->changed.wait_for(lock, std::chrono::seconds(10),
                                                        [&] { return state->open; });
            ++state->answered;
            return QList{opened ? state->answer : QNetworkProxy(QNetworkProxy::NoProxy)};
        };
    }

    // Lets every lookup, waiting or to come, answer `answer`. The first call counts.
    void Open(const QNetworkProxy& answer) {
        const std::lock_guard lock(m_state->mutex);
        if (!m_state->open)
            m_state->answer = answer;
        m_state->open = true;
        m_state->changed.notify_all();
    }

    QList<QNetworkProxyQuery> Queries() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->queries;
    }
    QList<QThread*> Threads() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->threads;
    }
    // Lookups that have returned.
    int Answered() const {
        const std::lock_guard lock(m_state->mutex);
        return m_state->answered;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        QNetworkProxy answer;
        QList<QNetworkProxyQuery> queries;
        QList<QThread*> threads;
        int answered = 0;
    };
    std::shared_ptr<State> m_state;
};
