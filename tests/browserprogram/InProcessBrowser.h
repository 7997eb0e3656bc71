// The browser program's service in the test's own process, reached through the same protocol
// lines as the program, for tests that act in the browser window as the user would. What
// crosses the process line itself is tested with the real program.
#pragma once

#include "browserline/BrowserLink.h"
#include "browserprogram/BrowserService.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "platform/Shutdown.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>

class InProcessBrowserLink : public BrowserLink {
public:
    InProcessBrowserLink(Prompts& prompts, LinkOpener& links)
        : m_prompts(prompts)
        , m_links(links) {}
    ~InProcessBrowserLink() override { m_service.reset(); }

    bool Start(QString*) override {
        if (m_service)
            return true;
        m_shutdown = std::make_unique<Shutdown>();
        // Lines arrive later, as from a pipe.
        m_service = std::make_unique<BrowserService>(
            [this](const QByteArray& line) {
                QMetaObject::invokeMethod(
                    this, [this, line] { Q_EMIT received(line); }, Qt::QueuedConnection);
            },
            [](const QString& problem) { qWarning("refused %s", qPrintable(problem)); }, m_prompts,
            m_links, *m_shutdown);
        QObject::connect(
            m_service.get(), &BrowserService::finished, this, [this](int) { Finish(); },
            Qt::QueuedConnection);
        return true;
    }
    bool IsRunning() const override { return m_service != nullptr; }
    void Write(const QByteArray& bytes) override {
        QPointer<BrowserService> service = m_service.get();
        QMetaObject::invokeMethod(
            m_service.get(),
            [service, bytes] {
                if (service)
                    service->Receive(bytes);
            },
            Qt::QueuedConnection);
    }
    void End(std::chrono::milliseconds) override {
        if (!m_service)
            return;
        m_service->EndOfInput();
        Finish();
    }

private:
    void Finish() {
        if (!m_service)
            return;
        m_service.reset();
        Q_EMIT ended();
    }

    Prompts& m_prompts;
    LinkOpener& m_links;
    std::unique_ptr<Shutdown> m_shutdown;
    std::unique_ptr<BrowserService> m_service;
};
