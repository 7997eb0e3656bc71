#include "browser/CapturePageText.h"

#include "platform/Text.h"
#include "platform/Wait.h"

#include <QPointer>
#include <QVariant>
#include <QWebEnginePage>

#include <memory>
#include <optional>

namespace {

// Where the script's answer lands. Shared with the callback, which may come after the wait
// has given up, or never.
class ScriptAnswer : public QObject {
    Q_OBJECT
public:
    std::optional<QString> markup;
    bool answered = false;

    void Take(const QVariant& result) {
        answered = true;
        // A page destroyed meanwhile answers with nothing.
        if (result.isValid() && !result.isNull() && result.canConvert<QString>())
            markup = result.toString();
        Q_EMIT arrived();
    }

Q_SIGNALS:
    void arrived();
};

} // namespace

QString QuoteClassValues(QStringView markup) {
    const QString quoted = text::ReplaceAll(markup, u"class=", u"class=\"");
    return text::ReplaceAll(quoted, u"class=\"\"", u"class=\"");
}

QString CapturePageText(QWebEnginePage* page, Shutdown& shutdown, QDeadlineTimer deadline) {
    // Before its first navigation commits a page shows only its blank placeholder document.
    if (!page || page->url().isEmpty() || shutdown.IsRequested())
        return QString();
    auto answer = std::make_shared<ScriptAnswer>();
    page->runJavaScript(QStringLiteral("document.documentElement ? "
                                       "document.documentElement.outerHTML : null"),
                        [answer](const QVariant& result) { answer->Take(result); });
    Wait wait(shutdown);
    wait.WakeOn(answer.get(), &ScriptAnswer::arrived);
    if (wait.Until([&answer] { return answer->answered; }, deadline) != WaitOutcome::Done)
        return QString();
    if (!answer->markup)
        return QString();
    return QuoteClassValues(*answer->markup);
}

#include "CapturePageText.moc"
