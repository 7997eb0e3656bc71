// Why a list entry of a batch got an empty row or no category, as the seller is told it.
#pragma once

#include "fetch/AcquireProductPage.h"

#include <QString>

enum class UndoneReason {
    NoConnection,         // the marketplace could not be reached
    TimedOut,             // it did not answer in time
    Unfetchable,          // the address could not be asked for
    Gone,                 // the offer page answered 404 or 410
    VerificationDeclined, // a login or check was needed; no browser window was to open
    PopupsSpent,          // ... and "不再弹窗" keeps the browser window shut
    WindowClosed,         // ... and the browser window was closed before it was passed
    VerificationTimedOut, // ... and nobody passed it in time
    NoBrowserProgram,     // ... and the browser program is not installed
    BrowserFailed,        // ... and the browser program failed
    NoProduct,            // the page held no product
    RuleTableMissing,     // the service gave no rule table, so no page could be read
    NoIdentifier,         // the page held no category identifier
    NotInCatalogue,       // the catalogue lacks the identifier
    CatalogueMissing,     // the catalogue could not be fetched
    NotReached,           // the run was cut short before the address
    BeyondLimit,          // the service's rule table let the run visit fewer addresses
};

struct BatchUndone {
    QString address; // as imported
    UndoneReason reason = UndoneReason::NotReached;
    int status = 0; // the HTTP status, for a gone offer
};

// The reason for a page that lacks the product marker.
UndoneReason UndoneReasonOfPage(const PageOutcome& page);

// The reason in plain Chinese, for the workbook's second sheet.
QString UndoneReasonText(const BatchUndone& undone);
