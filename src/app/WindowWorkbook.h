// The batch's workbook as the window hands it over: a run cut short keeps what it did, but
// a quit opens nothing once the window has gone, and a run cut short before it finished any
// address writes nothing.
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
    void MarkUnfinished() override;
    void Show() override;
    // The run finished an address, whatever it gave.
    void AddressDone() { m_addressDone = true; }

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
    bool m_unfinished = false;
    bool m_addressDone = false;
};
