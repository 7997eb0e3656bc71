/*
 * Runs one batch: fetches the rule table and the catalogue texts once, then takes the addresses in
 * list order and turns each page that holds the product marker into a row. The table's rules cut
 * the identifier and name out of the page, and the identifier finds the category path in the
 * catalogue texts. Entries left without a category gather in the summary and go to a second sheet
 * after the loop. Shutdown is asked after each fetch, so that work it cut short is not taken for a
 * failure.
 */
#include "batch/BatchRun.h"

#include "lookup/CatalogueFiles.h"
#include "lookup/CategoryLookup.h"
#include "lookup/ProductFields.h"
#include "lookup/TextExtraction.h"
#include "platform/Text.h"
#include "shell/RuleTable.h"

#include <algorithm>

namespace {

QString ProgressText(qsizetype count, qsizetype k) {
    return u"共查询" + QString::number(count) + u"个商品，正在查询第" + QString::number(k + 1) +
           u"个商品";
}

// Rebuilt from the offer's identifier and the configured base, so the result sheet's address can
// differ from the list's own text, which the second sheet keeps as it was given.
QString OfferPageAddress(const Settings& settings, const QString& address) {
    const OfferId offer = OfferIdFromUrl(address);
    // The number 0 reads "0" where it is joined to text.
    const QString id = offer.isNumberZero ? QStringLiteral("0") : offer.text;
    return settings.offerPageBase + u"/offer/" + id + u".html";
}

// Keeps references only, so it must not outlive the call that made it. StopRequested keeps its
// default of false: a run with this listener is cut short by shutdown alone.
class ProgressOnly : public BatchListener {
public:
    ProgressOnly(const BatchProgress& progress,
                 const std::function<void(const QStringList&)>& visiting)
        : m_progress(progress)
        , m_visiting(visiting) {}
    void Progress(const QString& text) override { m_progress(text); }
    void Visiting(const QStringList& addresses) override {
        // The argument defaults to an empty function, and calling one would throw.
        if (m_visiting)
            m_visiting(addresses);
    }

private:
    const BatchProgress& m_progress;
    const std::function<void(const QStringList&)>& m_visiting;
};

// The added sheet takes the cell writes from here on, so every result row must be written before
// this runs. Rows follow one another without gaps, unlike those of the first sheet.
void WriteUndoneSheet(Spreadsheet& sheet, const QList<BatchUndone>& undone) {
    sheet.AddSheet(UndoneSheetName());
    sheet.SetCellText(1, 1, QStringLiteral("商品网址"));
    sheet.SetCellText(1, 2, QStringLiteral("原因"));
    int row = 2;
    for (const BatchUndone& each : undone) {
        sheet.SetCellText(row, 1, each.address);
        sheet.SetCellText(row, 2, UndoneReasonText(each));
        ++row;
    }
}

} // namespace

QString BatchSheetName() {
    return QStringLiteral("商品类目");
}

QString UndoneSheetName() {
    return QStringLiteral("未完成");
}

// The entry is a position counted from 0, hence the + 1: "5" with 10 addresses gives 6 visits,
// with 4 addresses it gives 4.
qsizetype BatchVisitCount(const QString& entry, qsizetype count) {
    if (const auto highest = text::ParsePlainWholeNumber(entry))
        return std::min<qint64>(count, *highest + 1);
    // A negative position is a number too, just one that no address reaches.
    const QString trimmed = text::Trim(entry);
    if (text::StartsWith(trimmed, u"-")) {
        const QString digits = text::MidToEnd(trimmed, 2);
        const bool allDigits =
            !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), text::IsAsciiDigit);
        // "-0" is still position 0 and lets one address through, if there is one; "-3" lets none
        // through. A minus sign followed by anything but digits is no number and falls through to
        // the whole list.
        if (allDigits)
            return text::ParsePlainWholeNumber(digits) == 0 ? std::min<qsizetype>(count, 1) : 0;
    }
    return count;
}

BatchRunSummary RunBatch(const Session& session, const BatchUrlList& list, Spreadsheet& sheet,
                         const BatchProgress& progress,
                         const std::function<void(const QStringList&)>& visiting) {
    ProgressOnly listener(progress, visiting);
    return RunBatch(session, list, sheet, listener);
}

BatchRunSummary RunBatch(const Session& session, const BatchUrlList& list, Spreadsheet& sheet,
                         BatchListener& listener) {
    const Settings& settings = session.settings;
    const Shutdown& shutdown = session.shutdown;
    const CommandRuleTable rules = FetchCommandRuleTable(session, kBatchStamps);
    const RuleTable& table = rules.table;
    // A fetch that the shutdown cut short tells nothing about the service.
    const bool tableCutShort = shutdown.IsRequested();
    if (!tableCutShort)
        listener.ServiceAnswered(rules.answered);
    const CatalogueTexts catalogue = FetchCatalogueFiles(session);
    // Asked a second time, because a shutdown between the two fetches spoils only what the
    // catalogue tells; the verdict on the rule table still stands.
    const bool catalogueCutShort = shutdown.IsRequested();

    BatchRunSummary summary;
    // A table that was not fetched is an empty one.
    summary.ruleTableMissing =
        !tableCutShort &&
        std::all_of(table.begin(), table.end(), [](const QString& e) { return e.isEmpty(); });
    // One text of the two is enough for the catalogue not to count as missing.
    summary.catalogueMissing =
        !catalogueCutShort && catalogue.prefixText.isEmpty() && catalogue.categoryText.isEmpty();

    sheet.AddWorkbookWithSheet();
    sheet.NameSheet(BatchSheetName());
    sheet.SetCellText(1, 1, QStringLiteral("商品名称"));
    sheet.SetCellText(1, 2, QStringLiteral("商品类目"));
    sheet.SetCellText(1, 3, QStringLiteral("商品网址"));
    sheet.SetCellText(1, 4, QStringLiteral("类目ID"));

    const qsizetype count = list.Count();
    summary.visits = BatchVisitCount(table[kLastBatchPositionEntry], count);
    listener.Visiting(list.addresses.first(summary.visits));
    const QString& marker = table[kGenuinePageEntry];
    // Declared outside the loop because its final value tells where the run ended: a break leaves
    // it at the first address not done, a full run at the visit count.
    qsizetype k = 0;
    for (; k < summary.visits; ++k) {
        if (shutdown.IsRequested() || listener.StopRequested())
            break;
        listener.Progress(ProgressText(count, k));
        BatchAddressOutcome outcome;
        outcome.position = k;
        outcome.address = list.addresses.at(k);
        listener.AddressBegins(k, outcome.address);
        const AcquiredPage acquired =
            AcquireProductPage(session, outcome.address, marker, SecondFetch::Always);
        outcome.page = acquired.outcome;
        // An address cut short by the shutdown was not done, so it did not fail either.
        if (shutdown.IsRequested()) {
            // The listener still gets its AddressEnds, so each AddressBegins has its counterpart.
            // The address is not counted as completed, and since k stays on it, it is listed below
            // as not reached.
            outcome.cutShort = true;
            listener.AddressEnds(outcome);
            break;
        }
        ++summary.completed;
        // The marker in the page decides, not the fetch's outcome, which only supplies the reason.
        // No cell is written here, so row k + 2 stays empty and later rows keep their places.
        if (!text::Contains(acquired.page, marker)) {
            summary.withoutPage << outcome.address;
            outcome.undone = BatchUndone{outcome.address, UndoneReasonOfPage(acquired.outcome),
                                         acquired.outcome.status};
            summary.undone << *outcome.undone;
            listener.AddressEnds(outcome);
            continue;
        }

        const QString id = ExtractCategoryId(table, acquired.page);
        const QString name = ExtractProductName(table, acquired.page);
        QString category = u"没找到ID：" + id + u" 类目";
        std::optional<UndoneReason> undone;
        // The first reason found is kept: without a rule table, a blank identifier is a
        // consequence and not the cause.
        if (summary.ruleTableMissing)
            undone = UndoneReason::RuleTableMissing;
        else if (text::IsBlank(id))
            undone = UndoneReason::NoIdentifier;
        if (!text::IsBlank(id)) {
            const CategoryLookup lookup =
                LookupCategoryPath(id, catalogue.prefixText, catalogue.categoryText);
            if (lookup.found)
                category = lookup.path;
            // A path that is found but blank counts as no category too. The row is written all the
            // same, with whatever text the category holds by now.
            if (!undone && (!lookup.found || text::IsBlank(lookup.path)))
                undone = summary.catalogueMissing ? UndoneReason::CatalogueMissing
                                                  : UndoneReason::NotInCatalogue;
        }

        const int row = int(k) + 2;
        sheet.SetCellText(row, 1, name);
        sheet.SetCellText(row, 2, text::Trim(category));
        sheet.SetCellText(row, 3, OfferPageAddress(settings, outcome.address));
        sheet.SetCellText(row, 4, id);
        outcome.rowWritten = true;
        outcome.identifier = id;
        if (undone) {
            outcome.undone = BatchUndone{outcome.address, *undone, 0};
            summary.undone << *outcome.undone;
        }
        listener.AddressEnds(outcome);
    }
    summary.cutShort = k < summary.visits;
    // With 10 addresses, 6 visits and a shutdown during k = 3, positions 3 to 5 are listed as not
    // reached and 6 to 9 as beyond the limit. These follow the entries added in the loop, which
    // keeps the list order.
    for (qsizetype rest = k; rest < count; ++rest)
        summary.undone << BatchUndone{
            list.addresses.at(rest),
            rest < summary.visits ? UndoneReason::NotReached : UndoneReason::BeyondLimit, 0};
    if (!summary.undone.isEmpty())
        WriteUndoneSheet(sheet, summary.undone);

    // The mark must be set before Show, which builds the file name from it. A shutdown after the
    // last visit leaves the run complete and only drops the busy text.
    if (summary.cutShort)
        sheet.MarkUnfinished();
    else if (!shutdown.IsRequested())
        listener.Progress(QStringLiteral("查询完成，正在输出到Excel，请稍候..."));
    sheet.Show();
    return summary;
}
