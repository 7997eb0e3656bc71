// LookupCategoryPath on the 20 000-category catalogue, and what one fetched page costs to read.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "MedianReporter.h"
#include "lookup/CategoryLookup.h"
#include "platform/CodePage936.h"
#include "platform/Text.h"

#include <benchmark/benchmark.h>

#include <QSet>

#include <iostream>
#include <map>
#include <string>

namespace {

// Size of the catalogue used by all the lookups here; the printed title repeats the number in
// words.
constexpr int kCategories = 20000;

struct Catalogue {
    QString prefixText;
    QString categoryText;
    QStringList identifiers;
    QStringList pageIdentifiers; // what 200 offer pages carry, the missing ones left out
    QString insideOnly;          // occurs only inside a longer identifier: scanned to the end
    QByteArray page;             // an offer page as fetched, code page 936
};

// The texts are built on the first call and shared unchanged from then on, so each benchmark works
// on the same data. The reference stays valid until the program ends.
const Catalogue& Texts() {
    static const Catalogue catalogue = [] {
        const BenchCatalogue published = MakeBenchCatalogue(kCategories);
        Catalogue c;
        c.prefixText = DecodeCodePage936(published.prefixFile);
        c.categoryText = DecodeCodePage936(published.categoryFile);
        c.identifiers = published.identifiers;
        // Of pages 0 to 199, those that carry their own missing identifier are left out, because
        // BM_LookupPageIdentifiers treats an identifier that is not found as an error.
        for (int k = 0; k < 200; ++k)
            if (const QString id = BenchPageCategory(c.identifiers, k);
                id != BenchMissingIdentifier(k))
                c.pageIdentifiers << id;
        const QSet<QString> known(c.identifiers.begin(), c.identifiers.end());
        for (const QString& id : c.identifiers) {
            // Drops the first character: "12345" gives "2345", which is taken if no record has it
            // as its own identifier. Tails under four characters are passed over, and the first
            // that fits ends the search.
            const QString tail = id.mid(1);
            if (tail.size() >= 4 && !known.contains(tail)) {
                c.insideOnly = tail;
                break;
            }
        }
        c.page = BenchOfferPage(0, c.identifiers.value(0), 300 * 1024);
        return c;
    }();
    return catalogue;
}

// Times one fixed identifier again and again. The outcome is checked inside the timed loop, so a
// lookup that answers quickly but wrongly is reported as an error instead of as a good time.
void Lookup(benchmark::State& state, const QString& id, bool expectFound) {
    const Catalogue& c = Texts();
    for (auto _ : state) {
        const CategoryLookup lookup = LookupCategoryPath(id, c.prefixText, c.categoryText);
        // Keeps the compiler from dropping a lookup whose result is hardly used.
        benchmark::DoNotOptimize(lookup);
        if (lookup.found != expectFound) {
            // SkipWithError does not leave the loop by itself, so the break is needed.
            state.SkipWithError("the lookup did not give the expected outcome");
            break;
        }
    }
}

void BM_LookupPageIdentifiers(benchmark::State& state) {
    const Catalogue& c = Texts();
    qsizetype next = 0;
    for (auto _ : state) {
        const QString& id = c.pageIdentifiers.at(next);
        // Goes round the list, so the time is an average over the pages' identifiers and not that
        // of one lucky position.
        next = (next + 1) % c.pageIdentifiers.size();
        const CategoryLookup lookup = LookupCategoryPath(id, c.prefixText, c.categoryText);
        benchmark::DoNotOptimize(lookup);
        if (!lookup.found || lookup.path.isEmpty()) {
            state.SkipWithError("a page's identifier was not found");
            break;
        }
    }
}
void BM_LookupFirst(benchmark::State& state) {
    Lookup(state, Texts().identifiers.first(), true);
}
void BM_LookupLast(benchmark::State& state) {
    Lookup(state, Texts().identifiers.last(), true);
}
void BM_LookupMissing(benchmark::State& state) {
    Lookup(state, BenchMissingIdentifier(0), false);
}
void BM_LookupInsideLongerIdentifier(benchmark::State& state) {
    // Not found: an identifier is a record's own, so every occurrence is looked at and refused.
    Lookup(state, Texts().insideOnly, false);
}
// The least a missing identifier can cost: one scan of the category text.
void BM_ScanCategoryText(benchmark::State& state) {
    // The needle is made before the loop, so only the search is timed. The view lets the search
    // run on the shared text without copying it.
    const Catalogue& c = Texts();
    const QString needle = BenchMissingIdentifier(0) + u'*';
    for (auto _ : state)
        benchmark::DoNotOptimize(QStringView(c.categoryText).indexOf(needle));
}

// What every fetched page costs before any lookup: decoding, and one restriction sign that
// a genuine page does not hold (so the search runs to its end).
void BM_PageDecode(benchmark::State& state) {
    const QByteArray& page = Texts().page;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeCodePage936(page));
    // Total bytes decoded over all iterations, from which the library works out a throughput.
    state.SetBytesProcessed(state.iterations() * page.size());
}
void BM_PageRestrictionSearch(benchmark::State& state) {
    // Decoded once outside the loop; the cost of decoding is BM_PageDecode's to measure.
    const QString page = DecodeCodePage936(Texts().page);
    for (auto _ : state)
        benchmark::DoNotOptimize(text::Contains(page, u"访问受限了"));
}

} // namespace

// Each benchmark is repeated nine times and only the aggregates are reported. With an odd count
// the median is the time of one real repetition, and a single disturbed one does not move it far.
// The names matter: main looks the results up by them as text.
BENCHMARK(BM_LookupPageIdentifiers)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupFirst)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupLast)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupMissing)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_LookupInsideLongerIdentifier)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanCategoryText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PageDecode)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PageRestrictionSearch)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The table goes to standard output; Google Benchmark's own report to standard error.
    MedianReporter reporter;
    // Builds the catalogue before the first benchmark, so its cost falls on none of them.
    Texts();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto median = [&](const char* name) { return reporter.Median(name); };
    // Only the five lookups compete for the worst case. The plain scan and the two page benchmarks
    // are printed for comparison and have no bound.
    const MedianReporter::Slowest slowest =
        reporter.Worst({"BM_LookupPageIdentifiers", "BM_LookupFirst", "BM_LookupLast",
                        "BM_LookupMissing", "BM_LookupInsideLongerIdentifier"});
    const double worst = slowest.seconds;
    const bool complete = slowest.complete;
    // "BM_Lookup" has nine characters, so "BM_LookupFirst" is printed as "First".
    const QString worstName = QString::fromStdString(slowest.name).mid(9); // after BM_Lookup
    const double scan = median("BM_ScanCategoryText");
    const Catalogue& c = Texts();
    // Times are in seconds, so the bound of 1 ms is 0.001. The ratio sets the missing identifier
    // against one bare scan: near 1 means that the lookup costs little more than reading the text
    // once. A scan time of zero or less gives a dash instead of a division.
    PrintResult({u"LookupCategoryPath, 20 000 categories (worst case)"_qs, Milliseconds(worst),
                 u"≤ 1 ms median"_qs,
                 scan > 0 ? Times(median("BM_LookupMissing") / scan) +
                                u" one scan of the category text, missing identifier (" +
                                Milliseconds(scan) + u")"
                          : u"—"_qs,
                 complete && worst <= 0.001,
                 u"worst: " + worstName + u"; page identifiers " +
                     Milliseconds(median("BM_LookupPageIdentifiers")) + u", missing " +
                     Milliseconds(median("BM_LookupMissing")) + u"; category text " +
                     QString::number(c.categoryText.size()) + u" characters, " +
                     QString::number(c.identifiers.size()) + u" records; 300 KB page: decode " +
                     Milliseconds(median("BM_PageDecode")) + u", one absent sign " +
                     Milliseconds(median("BM_PageRestrictionSearch"))});
    // Tells whether the lookups' figures were complete; a worst case above the bound still ends
    // with 0.
    return complete ? 0 : 1;
}
