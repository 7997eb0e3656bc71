#include "fetch/AcquireProductPage.h"

#include "fetch/FetchPage.h"
#include "platform/Text.h"

namespace {

// What the fetches of the address gave, step by step, for the outcome.
class Steps {
public:
    void Fetched(const FetchedPage& fetched) {
        if (fetched.answer == FetchAnswer::Answered) {
            m_reached = true;
            m_status = fetched.status;
        }
        m_last = fetched.answer;
        if (fetched.handOff)
            m_handOff = HandOffResult{fetched.text.value_or(QString()), *fetched.handOff};
    }
    void HandedOff(const HandOffResult& result) { m_handOff = result; }
    // A fetch of another address (where the hidden browser ended): only its hand-off counts.
    void FetchedElsewhere(const FetchedPage& fetched) {
        if (fetched.handOff)
            m_handOff = HandOffResult{fetched.text.value_or(QString()), *fetched.handOff};
    }

    // A page that a person could pass in a browser: it came, and it is no gone offer.
    bool BrowserMayHelp() const {
        return m_last == FetchAnswer::Answered
                   ? !FetchedPage::IsGoneStatus(m_status)
                   : m_last != FetchAnswer::NoConnection && m_last != FetchAnswer::TimedOut;
    }

    PageOutcome Outcome(const QString& page, const QString& marker, bool shuttingDown) const {
        PageOutcome outcome;
        outcome.reached = m_reached;
        outcome.status = m_reached ? m_status : 0;
        if (m_handOff) {
            outcome.handOff = m_handOff->end;
            outcome.handOffGavePage = !m_handOff->page.isEmpty();
        }
        outcome.reason = Reason(page, marker, shuttingDown);
        return outcome;
    }

private:
    NoPageReason Reason(const QString& page, const QString& marker, bool shuttingDown) const {
        if (text::Contains(page, marker))
            return NoPageReason::None;
        if (shuttingDown)
            return NoPageReason::CutShort;
        if (!m_reached) {
            if (m_last == FetchAnswer::NoConnection)
                return NoPageReason::NoConnection;
            if (m_last == FetchAnswer::TimedOut)
                return NoPageReason::TimedOut;
            if (!m_handOff)
                return NoPageReason::Unfetchable;
        }
        if (m_reached && FetchedPage::IsGoneStatus(m_status))
            return NoPageReason::Gone;
        if (m_handOff && !text::Contains(m_handOff->page, marker))
            return HandOffReason(m_handOff->end);
        return NoPageReason::NoProduct;
    }

    static NoPageReason HandOffReason(HandOffEnd end) {
        switch (end) {
        case HandOffEnd::Closed:
            return NoPageReason::WindowClosed;
        case HandOffEnd::Declined:
        case HandOffEnd::NotHttp:
            return NoPageReason::HandOffDeclined;
        case HandOffEnd::PopupsSpent:
            return NoPageReason::PopupsSpent;
        case HandOffEnd::NoBrowserProgram:
            return NoPageReason::NoBrowserProgram;
        case HandOffEnd::BrowserFailed:
            return NoPageReason::BrowserFailed;
        case HandOffEnd::TimedOut:
            return NoPageReason::HandOffTimedOut;
        case HandOffEnd::ShuttingDown:
            break;
        }
        return NoPageReason::CutShort;
    }

    FetchAnswer m_last = FetchAnswer::NotSent;
    bool m_reached = false;
    int m_status = 0;
    std::optional<HandOffResult> m_handOff;
};

} // namespace

AcquiredPage AcquireProductPage(const Session& session, const QString& address,
                                const QString& marker, SecondFetch second) {
    Steps steps;
    const auto fetch = [&](const QString& what, const QString& previous) {
        const FetchedPage fetched = FetchPageTold(session, what, FetchMode::NormalWait);
        steps.Fetched(fetched);
        return fetched.text.value_or(previous);
    };

    QString page = fetch(address, QString());
    // An answer that never came, or a gone offer, is nothing a person could pass.
    const bool handOff = !text::Contains(page, marker) && steps.BrowserMayHelp();
    if (handOff) {
        const HandOffResult captured = session.BrowserHandOff().HandOffToBrowser(address);
        steps.HandedOff(captured);
        // The single query goes on with the capture when the fetch after it fails; the
        // batch and the report ignore the capture.
        if (second == SecondFetch::AfterHandOffOnly)
            page = captured.page;
    }
    if (handOff || second == SecondFetch::Always)
        page = fetch(address, page);
    if (!text::Contains(page, marker) && steps.BrowserMayHelp() &&
        !session.shutdown.IsRequested()) {
        if (const auto resolved = session.BrowserResolver().ResolveThroughBrowser(address)) {
            // Where the hidden browser ended is another address: its answer tells nothing
            // about the offer's own.
            const FetchedPage fetched = FetchPageTold(session, *resolved, FetchMode::NormalWait);
            steps.FetchedElsewhere(fetched);
            page = fetched.text.value_or(page);
        }
    }
    return {page, steps.Outcome(page, marker, session.shutdown.IsRequested())};
}
