#include "cli/CliCommands.h"
#include "cli/CliText.h"

#include "cli/CatalogueFetch.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/CategorySearch.h"

namespace {
constexpr qsizetype kShownMatches = 50;
} // namespace

int RunSearchCommand(const CliInvocation& run, CliPlatform& platform) {
    const std::optional<CatalogueTexts> catalogue = FetchCatalogueForCommand(platform);
    if (!catalogue) {
        return platform.shutdown.IsRequested() ? Interrupted(platform.console, platform.shutdown)
                                               : exit_code::Negative;
    }
    Console& console = platform.console;
    qsizetype shown = 0;
    // Each line printed as it comes: --all on a catalogue of long paths must not hold them all.
    const qsizetype total = ForEachCategoryMatch(
        catalogue->prefixText, catalogue->categoryText, run.words, run.all ? -1 : kShownMatches,
        [&](const CategoryMatch& match) {
            ++shown;
            if (run.json)
                console.OutBytes(CategoryJson(match.identifier, match.path, true));
            else
                console.Out(TerminalSafeText(match.identifier) + u'\t' +
                            TerminalSafeText(match.path) + u'\n');
        });
    if (total > shown) {
        console.Error(kProgramName + u": " +
                      CliText::tr("%1 of %2 categories shown; --all shows every one.")
                          .arg(QString::number(shown), QString::number(total)) +
                      u'\n');
    }
    if (total == 0)
        return Fail(console, CliText::tr("no category path holds %1.")
                                 .arg(TerminalSafeText(
                                     run.words.join(CliText::tr(" and ", "between two TEXTs")))));
    return exit_code::Success;
}
