#include "desktop/QtLinkOpener.h"

#include <QDesktopServices>

void QtLinkOpener::Open(const QUrl& url) {
    QDesktopServices::openUrl(url);
}
