#include "shell/OpenLink.h"

#include "platform/Text.h"

void OpenLink(LinkOpener& links, const QString& text) {
    if (text::IsBlank(text) || !text::Contains(text, u"http"))
        return;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme(); // QUrl gives it in lower case
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return;
    links.Open(url);
}
