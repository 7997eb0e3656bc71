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

namespace {

const QString MarkupScript = QStringLiteral("document.documentElement ? "
                                            "document.documentElement.outerHTML : null");

// Before its first navigation commits a page shows only its blank placeholder document.
bool HasDocument(const QWebEnginePage* page) {
    return page && !page->url().isEmpty();
}

} // namespace

void RequestPageText(QWebEnginePage* page, QObject* context,
                     std::function<void(const QString&)> done) {
    if (!HasDocument(page)) {
        done(QString());
        return;
    }
    // The answer is handed on outside the engine's callback. The page may answer while its
    // window is being destroyed: then the context is gone and nobody hears it.
    page->runJavaScript(MarkupScript, [context = QPointer<QObject>(context),
                                       done = std::move(done)](const QVariant& result) {
        if (!context)
            return;
        ScriptAnswer answer;
        answer.Take(result);
        const QString text = answer.markup ? QuoteClassValues(*answer.markup) : QString();
        QMetaObject::invokeMethod(
            context, [done, text] { done(text); }, Qt::QueuedConnection);
    });
}

QString CapturePageText(QWebEnginePage* page, Shutdown& shutdown, QDeadlineTimer deadline) {
    if (!HasDocument(page) || shutdown.IsRequested())
        return QString();
    auto answer = std::make_shared<ScriptAnswer>();
    page->runJavaScript(MarkupScript, [answer](const QVariant& result) { answer->Take(result); });
    Wait wait(shutdown);
    wait.WakeOn(answer.get(), &ScriptAnswer::arrived);
    if (wait.Until([&answer] { return answer->answered; }, deadline) != WaitOutcome::Done)
        return QString();
    if (!answer->markup)
        return QString();
    return QuoteClassValues(*answer->markup);
}

#include "CapturePageText.moc"
