// The spreadsheet the batch run fills: a new workbook and sheet, text cells, shown at the end.
#pragma once

#include <QString>

class Spreadsheet {
public:
    virtual ~Spreadsheet() = default;
    // A new workbook with a new, active sheet that takes every later write.
    virtual void AddWorkbookWithSheet() = 0;
    // Names the active sheet.
    virtual void NameSheet(const QString& name) = 0;
    // Adds a sheet after the others; it takes every later write.
    virtual void AddSheet(const QString& name) = 0;
    // Rows and columns count from 1. The text is stored as text, never evaluated.
    virtual void SetCellText(int row, int column, const QString& text) = 0;
    // The workbook holds a run that was cut short: its name says so.
    virtual void MarkUnfinished() = 0;
    // Hands the workbook to the user. Every step fails silently.
    virtual void Show() = 0;
};
