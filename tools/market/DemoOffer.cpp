/*
 * Reads the offer table strictly: the first fault ends the reading and is described in the error.
 * Offers accepted before it stay in the result, so a caller must look at the error before using
 * the list. The text is decoded as a whole and then split, and a row is added only after its id,
 * domain, layout, access and required texts have passed.
 */
#include "DemoOffer.h"

#include <QSet>
#include <QStringDecoder>

namespace {

bool AllDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // ASCII digits only, the same rule the market applies to the id in a request path.
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

DemoOfferTable ReadDemoOffers(const QByteArray& utf8) {
    DemoOfferTable table;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        table.error = QStringLiteral("the offer table is not UTF-8");
        return table;
    }
    QSet<QString> ids;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Counts from 1 and includes skipped lines, so the number matches what an editor shows.
        const QString where = u"line " + QString::number(i + 1) + u": ";
        const QStringList f = line.split(u'\t');
        // The split keeps empty parts, so an empty price still counts as a column; a row needs
        // exactly nine tabs.
        if (f.size() != 10) {
            table.error = where + u"expected 10 tab-separated columns";
            return table;
        }
        DemoOffer offer;
        offer.id = f[0];
        offer.demoDomain = f[1];
        offer.category = f[4];
        offer.title = f[5];
        offer.price = f[6];
        offer.seller = f[7];
        offer.city = f[8];
        offer.note = f[9];
        // Ids must be unique because the market looks an offer up by id and takes the first match.
        if (!AllDigits(offer.id) || ids.contains(offer.id)) {
            table.error = where + u"the offer id must be digits and unique";
            return table;
        }
        ids.insert(offer.id);
        if (offer.demoDomain != u"a" && offer.demoDomain != u"b") {
            table.error = where + u"the domain must be a or b";
            return table;
        }
        if (f[2] == u"classic")
            offer.layout = DemoOffer::Layout::Classic;
        else if (f[2] == u"modern")
            offer.layout = DemoOffer::Layout::Modern;
        else {
            table.error = where + u"the layout must be classic or modern";
            return table;
        }
        if (f[3] == u"open")
            offer.access = DemoOffer::Access::Open;
        else if (f[3] == u"verify")
            offer.access = DemoOffer::Access::Verify;
        else if (f[3] == u"script-redirect")
            offer.access = DemoOffer::Access::ScriptRedirect;
        else {
            table.error = where + u"the access must be open, verify or script-redirect";
            return table;
        }
        // Price, seller, city and note may be empty; only these two are required.
        if (offer.category.isEmpty() || offer.title.isEmpty()) {
            table.error = where + u"category and title cannot be empty";
            return table;
        }
        table.offers.append(offer);
    }
    return table;
}
