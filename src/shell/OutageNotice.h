// Tells the window's user, once per outage, that the service or the marketplace cannot be
// reached, instead of results that look like "not found".
#pragma once

#include "fetch/AcquireProductPage.h"
#include "platform/Prompts.h"
#include "session/Settings.h"

#include <QString>
#include <QStringList>

class OutageNotice {
public:
    OutageNotice(const Settings& settings, Prompts& prompts)
        : m_settings(settings)
        , m_prompts(prompts) {}

    // A rule-table exchange (start-up or a command's) ended: `answered` is false when neither
    // service host gave any answer.
    void NoteService(bool answered);
    // An offer page's acquisition ended with `page`.
    void NotePage(const QString& address, const PageOutcome& page);
    // Shows, in one message box, what was noted as newly down since the last call.
    void Tell();

    // The message texts, in plain Chinese.
    static QString ServiceDownText(const QString& hostA, const QString& hostB);
    static QString MarketDownText(const QString& host, bool timedOut);

private:
    const Settings& m_settings;
    Prompts& m_prompts;
    bool m_serviceDown = false;
    bool m_marketDown = false;
    QStringList m_untold;
};
