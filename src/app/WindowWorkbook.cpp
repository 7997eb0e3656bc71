#include "app/WindowWorkbook.h"

void WindowWorkbook::OpenerBeforeQuit::Open(const QUrl& url) {
    // After a quit the program would open a spreadsheet nobody waits for any more.
    if (!m_shutdown.IsRequested())
        m_links.Open(url);
}

WindowWorkbook::WindowWorkbook(const QString& folder, LinkOpener& links, const Shutdown& shutdown)
    : m_shutdown(shutdown)
    , m_opener(links, shutdown)
    , m_sheet(folder, m_opener) {}

void WindowWorkbook::AddWorkbookWithSheet() {
    m_unfinished = false;
    m_sheet.AddWorkbookWithSheet();
}

void WindowWorkbook::SetCellText(int row, int column, const QString& text) {
    m_sheet.SetCellText(row, column, text);
}

void WindowWorkbook::MarkUnfinished() {
    m_unfinished = true;
    m_sheet.MarkUnfinished();
}

void WindowWorkbook::Show() {
    // A run ended before it finished an address leaves no file that only repeats the list.
    if (m_unfinished && !m_addressDone)
        return;
    m_sheet.Show();
}
