#include "shell/VersionCheck.h"

#include "fetch/FetchPage.h"
#include "platform/OpenLink.h"
#include "platform/Text.h"
#include "shell/ServiceEndpoints.h"

namespace {
// Spaces and line breaks around the number are how files on a server often end.
QString StripSpacesAndLineBreaks(const QString& t) {
    qsizetype b = 0;
    qsizetype e = t.size();
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    while (b < e && isSpace(t[b]))
        ++b;
    while (e > b && isSpace(t[e - 1]))
        --e;
    return t.mid(b, e - b);
}
} // namespace

// Both sides are compared in whole tenths: against "2.0", which is 20, "2.04" gives 20 and is not
// newer, while "2.05" gives 21 and is. Text that is no number counts as not newer.
bool IsNewerVersion(const QString& versionText) {
    const auto number = text::ParseDecimalNumber(StripSpacesAndLineBreaks(versionText));
    if (!number)
        return false;
    const auto own = text::ParseDecimalNumber(QStringView(ProgramVersion));
    return text::CompareIntegerTexts(text::TenthsRounded(*number), text::TenthsRounded(*own)) > 0;
}

void CheckForNewerVersion(Session& session) {
    const QString answer =
        FetchPageOr(session, VersionFileAddress(session.hosts.PrimaryServiceBase),
                    FetchMode::NormalWait, QString());
    if (!IsNewerVersion(answer))
        return;
    if (session.prompts.Confirm(QStringLiteral("已有最新版本,请下载更新")))
        OpenLink(session.links, session.settings.downloadPageUrl);
}
