#include "cli/CliCommands.h"

#include "cli/CatalogueFetch.h"
#include "cli/CommandOutcome.h"
#include "cli/ExitCodes.h"
#include "cli/JsonOutput.h"
#include "lookup/CatalogueIndex.h"
#include "lookup/SingleQuery.h"

int RunCategoryCommand(const CliInvocation& run, CliPlatform& platform) {
    const std::optional<CatalogueTexts> catalogue = FetchCatalogueForCommand(platform);
    if (!catalogue) {
        return platform.shutdown.IsRequested() ? Interrupted(platform.console, platform.shutdown)
                                               : exit_code::Negative;
    }
    // Read once for all the identifiers, as LookupCategoryPath reads it for each.
    CatalogueIndex index(catalogue->prefixText, catalogue->categoryText);
    bool allFound = true;
    for (const QString& id : run.words) {
        const CategoryLookup lookup = index.Lookup(id);
        // The line as the window's Label3 shows it after "商品类目：", and found as the query
        // counts it: a record whose path the line would not show is no category.
        const QString shown = CategoryLineText(lookup.found ? lookup.path : QString());
        const bool found = lookup.found && shown == lookup.path;
        allFound = allFound && found;
        if (run.json)
            platform.console.OutBytes(CategoryJson(id, shown, found));
        else
            platform.console.Out(TerminalSafeText(shown) + u'\n');
    }
    return allFound ? exit_code::Success : exit_code::Negative;
}
