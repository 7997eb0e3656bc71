// Texts for the check of translations: one translated, one left out of the catalogue, one
// whose translation lost its placeholder.
#include <QCoreApplication>

QString FixtureTexts() {
    return QCoreApplication::translate("Fixture", "translated") +
           QCoreApplication::translate("Fixture", "left out of the catalogue") +
           QCoreApplication::translate("Fixture", "%1 addresses");
}
