#include "browser/BrowserWindow.h"

#include "browser/Form4.h"

BrowserWindow::BrowserWindow(SessionFields& session, const Settings& settings, Prompts& prompts,
                             LinkOpener& links, WebProfile& profile, Shutdown& shutdown,
                             Timing timing, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_settings(settings)
    , m_prompts(prompts)
    , m_links(links)
    , m_profile(profile)
    , m_shutdown(shutdown)
    , m_timing(timing) {}

// Defined here because deleting through the unique_ptr needs the complete Form4, which the header
// only forward-declares.
BrowserWindow::~BrowserWindow() = default;

void BrowserWindow::ShowBrowserWindow() {
    if (!m_form4) {
        // No parent: a window of its own, deleted here while the profile is still alive.
        m_form4 = std::make_unique<Form4>(m_session, m_settings, m_prompts, m_links,
                                          m_profile.Profile(), m_shutdown, m_timing);
        connect(m_form4.get(), &Form4::closed, this, &BrowserWindow::browserWindowClosed);
        connect(m_form4.get(), &Form4::loaded, this, &BrowserWindow::browserWindowLoaded);
        connect(m_form4.get(), &Form4::popupCountSet, this, &BrowserWindow::popupCountSet);
    }
    m_form4->Open();
}

bool BrowserWindow::IsLoaded() const {
    // Still true while a closing awaits its capture; the pointer alone would also count a closed
    // window.
    return m_form4 && m_form4->IsLoaded();
}

void BrowserWindow::CloseBrowserWindow() {
    // A closing already under way is joined, not restarted, and gets at most quitCapture more.
    if (m_form4 && m_form4->IsLoaded())
        m_form4->CloseWithin(m_timing.quitCapture);
}

void BrowserWindow::BeginClose() {
    if (m_form4 && m_form4->IsLoaded())
        m_form4->Close(m_timing.quitCapture);
}

bool BrowserWindow::IsClosing() const {
    return m_form4 && m_form4->IsClosing();
}
