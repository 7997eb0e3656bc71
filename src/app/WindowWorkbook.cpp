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
    m_hasRow = false;
    m_sheet.AddWorkbookWithSheet();
}

void WindowWorkbook::SetCellText(int row, int column, const QString& text) {
    m_hasRow |= row > 1 && !text.isEmpty();
    m_sheet.SetCellText(row, column, text);
}

void WindowWorkbook::Show() {
    // A run ended by the quit before its first row leaves no file of headings behind.
    if (m_shutdown.IsRequested() && !m_hasRow)
        return;
    m_sheet.Show();
}
