#include "cli/CatalogueFetch.h"
#include "cli/CliText.h"

#include "cli/CliSession.h"
#include "cli/CommandOutcome.h"
#include "shell/ServiceEndpoints.h"

std::optional<CatalogueTexts> FetchCatalogueForCommand(CommandLine& cli) {
    // The start-up exchange is skipped: the catalogue always comes from host A, and neither
    // the host order nor the installation identifier plays a part in its two requests.
    CliSession session(cli, false);
    CatalogueTexts texts = FetchCatalogueFiles(session.Context());
    if (cli.session.shutdown.IsRequested())
        return std::nullopt;
    if (texts.categoryText.isEmpty()) {
        // Nothing looked up in no catalogue is "not found".
        Say(cli.console, CliText::tr("the catalogue could not be fetched from %1; nothing "
                                     "looked up.")
                             .arg(CategoryFileAddress(cli.session.settings)));
        return std::nullopt;
    }
    return texts;
}
