// The batch's workbook as the window hands it over: a quit keeps the rows collected, but
// opens nothing once the window has gone, and a workbook without a single row is not written.
#pragma once

#include "batch/XlsxSpreadsheet.h"
#include "platform/LinkOpener.h"
#include "platform/Shutdown.h"

class WindowWorkbook : public Spreadsheet {
public:
    WindowWorkbook(const QString& folder, LinkOpener& links, const Shutdown& shutdown);

    void AddWorkbookWithSheet() override;
    void NameSheet(const QString& name) override { m_sheet.NameSheet(name); }
    void AddSheet(const QString& name) override { m_sheet.AddSheet(name); }
    void SetCellText(int row, int column, const QString& text) override;
    void Show() override;

    // The file Show wrote; empty when nothing was written.
    QString WrittenPath() const { return m_sheet.WrittenPath(); }

private:
    // Opens a file only while the program is not quitting.
    class OpenerBeforeQuit : public LinkOpener {
    public:
        OpenerBeforeQuit(LinkOpener& links, const Shutdown& shutdown)
            : m_links(links)
            , m_shutdown(shutdown) {}
        void Open(const QUrl& url) override;

    private:
        LinkOpener& m_links;
        const Shutdown& m_shutdown;
    };

    const Shutdown& m_shutdown;
    OpenerBeforeQuit m_opener;
    XlsxSpreadsheet m_sheet;
    bool m_hasRow = false; // a row below the headings holds text
};
