#include "shell/OutageNotice.h"

#include "platform/WebAddress.h"

QString OutageNotice::ServiceDownText(const QString& hostA, const QString& hostB) {
    return u"连接不上查询服务：两个服务器（" + hostA + u"、" + hostB +
           u"）都没有应答，查不到商品类目。请检查网络连接，稍后再试。";
}

QString OutageNotice::MarketDownText(const QString& host, bool timedOut) {
    const QString what = timedOut ? QStringLiteral("超时没有应答") : QStringLiteral("连接不上");
    return u"打不开商品网页：Vorlena网站（" + host + u"）" + what + u"。请检查网络连接，稍后再试。";
}

void OutageNotice::NoteService(bool answered) {
    if (answered) {
        m_serviceDown = false;
        return;
    }
    if (m_serviceDown)
        return;
    m_serviceDown = true;
    m_untold << ServiceDownText(m_settings.serviceHostA, m_settings.serviceHostB);
}

void OutageNotice::NotePage(const QString& address, const PageOutcome& page) {
    if (page.reason == NoPageReason::CutShort)
        return; // a quit tells nothing about the marketplace
    if (!page.Unanswered()) {
        m_marketDown = m_marketDown && !page.reached;
        return;
    }
    if (m_marketDown)
        return;
    m_marketDown = true;
    const QUrl url = ParseWebAddress(address);
    QString host = url.host().isEmpty() ? address : url.host();
    if (!url.host().isEmpty() && url.port() != -1)
        host += u':' + QString::number(url.port());
    m_untold << MarketDownText(host, page.reason == NoPageReason::TimedOut);
}

void OutageNotice::Tell() {
    if (m_untold.isEmpty())
        return;
    const QString text = m_untold.join(u'\n');
    m_untold.clear();
    m_prompts.Inform(text);
}
