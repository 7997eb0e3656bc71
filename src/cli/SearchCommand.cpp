#include "cli/CliCommands.h"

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
    if (!catalogue)
        return Interrupted(platform.console, platform.shutdown);
    const CategorySearchResult found = SearchCategories(
        catalogue->prefixText, catalogue->categoryText, run.words, run.all ? -1 : kShownMatches);
    Console& console = platform.console;
    for (const CategoryMatch& match : found.matches) {
        if (run.json)
            console.OutBytes(CategoryJson(match.identifier, match.path, true));
        else
            console.Out(TerminalSafeText(match.identifier) + u'\t' + TerminalSafeText(match.path) +
                        u'\n');
    }
    if (found.total > found.matches.size()) {
        console.Error(kProgramName + u": " + QString::number(found.matches.size()) + u" of " +
                      QString::number(found.total) +
                      u" categories shown; --all shows every one.\n");
    }
    if (found.total == 0)
        return Fail(console,
                    u"no category path holds " + TerminalSafeText(run.words.join(u" and ")) + u'.');
    return exit_code::Success;
}
