// The redirect resolution on the browser program's hidden page, which nobody sees.
#pragma once

#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "web/WebProfile.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QWebEnginePage;

class HiddenPageResolver : public QObject {
    Q_OBJECT
public:
    HiddenPageResolver(WebProfile& profile, Shutdown& shutdown, const Timing& timing,
                       QObject* parent = nullptr);
    ~HiddenPageResolver() override;

    // The location, or no value (a refused address, shutdown), given to `done` once.
    using Done = std::function<void(const std::optional<QString>& location)>;
    // Starts a resolution and returns at once: its answer comes from the engine's signals or
    // from the resolve limit's timer, never from a wait inside this call. Waits for the load it
    // starts (not for a previous document's completed state), at most the resolve limit, after
    // which loading is stopped; a move within the document shown (only the part after "#"
    // differs) ends as soon as it is made. An address that is no web address with a host is
    // refused. One at a time: a call while another runs is the caller's fault and refused.
    void Start(const QString& address, Done done);
    bool IsBusy() const { return m_done != nullptr; }

    // The same, waited for here (for callers in a process of their own, such as tests).
    std::optional<QString> ResolveThroughBrowser(const QString& address);

Q_SIGNALS:
    void answered(); // a resolution has given its answer

private:
    QWebEnginePage* Page(); // made on first use, and again after a load that was given up
    void Finish(const std::optional<QString>& location);

    WebProfile& m_profile;
    Shutdown& m_shutdown;
    const Timing& m_timing;
    std::unique_ptr<QWebEnginePage> m_page;
    Done m_done;
    std::unique_ptr<QObject> m_call; // this call's connections: gone with it
    QTimer m_limit;
};
