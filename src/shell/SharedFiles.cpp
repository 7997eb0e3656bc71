#include "shell/SharedFiles.h"

#include "platform/KeptCopies.h"
#include "platform/WebProfileFolder.h"
#include "shell/ServiceEndpoints.h"

void UseSharedFiles(HttpClient& http, const Settings& settings, const Timing& timing,
                    Shutdown& shutdown, const QString& webProfileFolder) {
    http.SetLockLimit(timing.normalFetch);
    http.UseCookieFile(ClientCookieFilePath(webProfileFolder), shutdown);
    http.KeepCopies(UserKeptCopiesFolder(), CatalogueFileUrls(settings), shutdown);
}
