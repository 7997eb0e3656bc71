// The marketplace as a local stand-in: offer pages carrying the markers, a verification
// check, a sign-in page and a script redirect, on two loopback domains.
#pragma once

#include "DemoOffer.h"
#include "HttpMessage.h"
#include "MarketOptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class LoopbackHttpServer;

class DemoMarket : public QObject {
    Q_OBJECT
public:
    explicit DemoMarket(MarketOptions options, QObject* parent = nullptr);
    ~DemoMarket() override;

    // Reads the pages and the offers, checks that every page can be written in code page 936,
    // and listens on both domains.
    bool Load(QString* error);
    bool Start(QString* error); // Load, then listen

    const QList<DemoOffer>& Offers() const { return m_offers; }

    // "http://ADDRESS:PORT" of each domain, where it listens (or will, before Start).
    QString BaseUrlA() const;
    QString BaseUrlB() const;

    // The demo address of every offer with its note, on the offer's demo domain.
    QList<QPair<QString, QString>> DemoAddresses() const;

    static constexpr char VerifiedCookie[] = "vl_check";
    static constexpr char MemberCookie[] = "vl_member";

private:
    HttpResponse Answer(bool domainA, const HttpRequest& request);
    HttpResponse OfferPage(bool domainA, const HttpRequest& request, const QString& id);
    HttpResponse Page(int status, const QString& name, const QHash<QString, QString>& values) const;
    HttpResponse PassVerification(const HttpRequest& request) const;
    HttpResponse SignIn(const HttpRequest& request) const;
    const DemoOffer* Find(const QString& id) const;
    QHash<QString, QString> OfferValues(const DemoOffer& offer) const;
    QString IndexList() const;

    MarketOptions m_options;
    QHash<QString, QString> m_pages; // template name -> text
    QByteArray m_stylesheet;
    QList<DemoOffer> m_offers;
    QByteArray m_verifyToken; // new at every start, so each demo run meets the check again
    QByteArray m_memberToken;
    LoopbackHttpServer* m_domainA = nullptr;
    LoopbackHttpServer* m_domainB = nullptr;
};
