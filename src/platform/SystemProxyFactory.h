// The system's proxy answer per address, looked up on a worker thread: a slow answer (an
// automatic detection may take seconds) never holds up the thread that sends the requests.
#pragma once

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

#include <chrono>
#include <functional>
#include <memory>

class SystemProxyFactory : public QNetworkProxyFactory {
public:
    using Lookup = std::function<QList<QNetworkProxy>(const QNetworkProxyQuery&)>;

    // `lookup` runs on the worker thread only. A query whose address has no answer yet waits
    // at most `wait` for it, then goes direct.
    explicit SystemProxyFactory(std::chrono::milliseconds wait,
                                Lookup lookup = &QNetworkProxyFactory::systemProxyForQuery);
    // Never waits for a lookup that is still running: the worker ends after it.
    ~SystemProxyFactory() override;

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    struct State;
    static void Work(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
