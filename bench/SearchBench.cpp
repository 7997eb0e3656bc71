// SearchCategories (vorlena-lookup search) on the 20 000-category catalogue.
#include "BenchCorpus.h"
#include "BenchReport.h"
#include "MedianReporter.h"
#include "lookup/CategorySearch.h"
#include "platform/CodePage936.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>

namespace {

constexpr int kCategories = 20000;
constexpr qsizetype kShown = 50; // what the command prints without --all

struct Catalogue {
    QString prefixText;
    QString categoryText;
};

const Catalogue& Texts() {
    static const Catalogue catalogue = [] {
        const BenchCatalogue published = MakeBenchCatalogue(kCategories);
        return Catalogue{DecodeCodePage936(published.prefixFile),
                         DecodeCodePage936(published.categoryFile)};
    }();
    return catalogue;
}

void Search(benchmark::State& state, const QStringList& texts, qsizetype limit, bool expectAny) {
    const Catalogue& c = Texts();
    qsizetype total = 0;
    for (auto _ : state) {
        const CategorySearchResult result =
            SearchCategories(c.prefixText, c.categoryText, texts, limit);
        total = result.total;
        benchmark::DoNotOptimize(result);
        if ((result.total > 0) != expectAny) {
            state.SkipWithError("the search did not give the expected outcome");
            break;
        }
    }
    state.counters["matches"] = double(total);
}

// A material that hundreds of categories hold.
void BM_SearchOneText(benchmark::State& state) {
    Search(state, {QStringLiteral("不锈钢")}, kShown, true);
}
// Two texts, one a whole upper level.
void BM_SearchTwoTexts(benchmark::State& state) {
    Search(state, {QStringLiteral("女装"), QStringLiteral("杯")}, kShown, true);
}
// A Latin text, so both sides are folded.
void BM_SearchLatinText(benchmark::State& state) {
    Search(state, {QStringLiteral("Vorlena")}, kShown, false);
}
// Nothing matches: every path is built and compared, nothing sorted.
void BM_SearchNoMatch(benchmark::State& state) {
    Search(state, {QStringLiteral("无此类目")}, kShown, false);
}
// Every category matches: the first 50 of 20 000 by path.
void BM_SearchEveryPath(benchmark::State& state) {
    Search(state, {QStringLiteral("==>")}, kShown, true);
}
// Every category matches and all are sorted (--all).
void BM_SearchEveryPathAll(benchmark::State& state) {
    Search(state, {QStringLiteral("==>")}, -1, true);
}
// The least a pass can cost: one scan of the category text for a character it lacks.
void BM_ScanCategoryText(benchmark::State& state) {
    const Catalogue& c = Texts();
    for (auto _ : state)
        benchmark::DoNotOptimize(QStringView(c.categoryText).indexOf(u'\x02'));
}

} // namespace

BENCHMARK(BM_SearchOneText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchTwoTexts)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchLatinText)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchNoMatch)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchEveryPath)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchEveryPathAll)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScanCategoryText)->Repetitions(9)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The table goes to standard output; Google Benchmark's own report to standard error.
    MedianReporter reporter;
    Texts();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto median = [&](const char* name) { return reporter.Median(name); };
    // The target holds for what the command prints by default (the first 50 by path); --all
    // over every category is reported beside it.
    const MedianReporter::Slowest slowest =
        reporter.Worst({"BM_SearchOneText", "BM_SearchTwoTexts", "BM_SearchLatinText",
                        "BM_SearchNoMatch", "BM_SearchEveryPath"});
    const double worst = slowest.seconds;
    const bool complete = slowest.complete;
    const QString worstName = QString::fromStdString(slowest.name).mid(9); // after BM_Search
    const double scan = median("BM_ScanCategoryText");
    const Catalogue& c = Texts();
    PrintResult(
        {u"SearchCategories, 20 000 categories (worst search)"_qs, Milliseconds(worst),
         u"≤ 5 ms median"_qs,
         scan > 0 ? Times(median("BM_SearchNoMatch") / scan) +
                        u" one scan of the category text, no match (" + Milliseconds(scan) + u")"
                  : u"—"_qs,
         complete && worst <= 0.005,
         u"worst: " + worstName + u"; one text " + Milliseconds(median("BM_SearchOneText")) +
             u", two texts " + Milliseconds(median("BM_SearchTwoTexts")) + u", no match " +
             Milliseconds(median("BM_SearchNoMatch")) + u", every path (first 50) " +
             Milliseconds(median("BM_SearchEveryPath")) + u"; --all over every category, sorted " +
             Milliseconds(median("BM_SearchEveryPathAll")) + u"; category text " +
             QString::number(c.categoryText.size()) + u" characters"});
    return complete ? 0 : 1;
}
