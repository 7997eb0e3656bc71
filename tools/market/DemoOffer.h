// The demo marketplace's offers, read from its UTF-8 table (pages/offers.tsv).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct DemoOffer {
    enum class Layout {
        Classic, // the category identifier in the page's data block
        Modern,  // the identifier only on the breadcrumb
    };
    enum class Access {
        Open,
        Verify,         // the verification page until the verification cookie is set
        ScriptRedirect, // on domain B, a page that moves to the offer on domain A by script
    };

    QString id;
    QString demoDomain; // "a" or "b": where the demo address of this offer points
    Layout layout = Layout::Classic;
    Access access = Access::Open;
    QString category;
    QString title;
    QString price;
    QString seller;
    QString city;
    QString note;
};

struct DemoOfferTable {
    QList<DemoOffer> offers;
    QString error; // empty when every line was read
};

// Ten tab-separated columns a line (see the file's header); empty lines and lines beginning
// with "#" are skipped. Offer ids are digits and unique.
DemoOfferTable ReadDemoOffers(const QByteArray& utf8);
