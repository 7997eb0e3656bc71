#include "platform/OpenLink.h"

#include "platform/Text.h"
#include "platform/WebAddress.h"

void OpenLink(LinkOpener& links, const QString& text) {
    if (text::IsBlank(text) || !text::Contains(text, u"http"))
        return;
    // Read as a browser would: a trailing line break or a space in a tutorial address from
    // the service must not make the link do nothing.
    const QUrl url = ParseWebAddress(text);
    if (!IsWebAddress(url))
        return;
    links.Open(url);
}
