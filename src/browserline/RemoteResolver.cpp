#include "browserline/RemoteResolver.h"

#include <chrono>

namespace {
using namespace std::chrono_literals;
// The page's stop and the answer after the resolution's own limit.
constexpr auto kAnswerAllowance = 5s;
} // namespace

std::optional<QString> RemoteResolver::ResolveThroughBrowser(const QString& address) {
    const std::optional<QJsonObject> reply =
        m_program.Call(QStringLiteral("resolve"), {{u"address"_qs, address}},
                       QDeadlineTimer(m_timing.resolve + kAnswerAllowance));
    if (!reply || !reply->value(u"location").isString())
        return std::nullopt;
    return reply->value(u"location").toString();
}
