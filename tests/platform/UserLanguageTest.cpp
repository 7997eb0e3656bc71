/*
 * Checks two steps apart from each other: reading an ordered list of languages from the
 * environment, and deciding from such a list whether the user prefers Chinese. The decision gets
 * its list as an argument, so its rows do not depend on the machine. The reading is tested by
 * changing the variables of the running process, and is skipped on Windows, where the list comes
 * from the system.
 */
#include "platform/UserLanguage.h"

#include <QTest>

// Which language the user reads: the variables as gettext reads them, and the choice made on
// the languages they give.
class UserLanguageTest : public QObject {
    Q_OBJECT

    static void Set(const char* name, const QString& value) {
        // An empty value in a row means that the variable is absent, so it is removed rather than
        // set to an empty text. This also clears what an earlier row or the calling shell left
        // behind.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

private Q_SLOTS:
    void prefersChinese_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("chinese");
        QTest::newRow("Simplified Chinese") << QStringList{u"zh_CN.UTF-8"_qs} << true;
        QTest::newRow("Windows' form") << QStringList{u"zh-CN"_qs, u"en-US"_qs} << true;
        QTest::newRow("with its script") << QStringList{u"zh-Hans-CN"_qs} << true;
        QTest::newRow("Traditional Chinese") << QStringList{u"zh_TW.UTF-8"_qs} << true;
        QTest::newRow("English") << QStringList{u"en_US.UTF-8"_qs} << false;
        // The list is in order of preference, so English in first place settles it even though
        // Chinese follows.
        QTest::newRow("English before Chinese") << QStringList{u"en"_qs, u"zh_CN"_qs} << false;
        // A language that is neither English nor Chinese is passed over, and the next one decides.
        // With nothing after it, as in the row below, the answer is no.
        QTest::newRow("another language, then Chinese")
            << QStringList{u"fr_FR"_qs, u"zh_CN"_qs} << true;
        QTest::newRow("another language alone") << QStringList{u"de_DE.UTF-8"_qs} << false;
        QTest::newRow("C") << QStringList{u"C"_qs} << false;
        QTest::newRow("C.UTF-8") << QStringList{u"C.UTF-8"_qs} << false;
        QTest::newRow("POSIX") << QStringList{u"POSIX"_qs} << false;
        QTest::newRow("none") << QStringList{} << false;
        // The code before the separator has to match as a whole; checking only that the name
        // starts with "zh" would accept this one.
        QTest::newRow("a name that only starts like Chinese") << QStringList{u"zhx_CN"_qs} << false;
    }
    void prefersChinese() {
        QFETCH(QStringList, languages);
        QFETCH(bool, chinese);
        QCOMPARE(PrefersChinese(languages), chinese);
    }

    void interfaceLanguagesFromTheEnvironment_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("all");
        QTest::addColumn<QString>("messages");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("LANG") << ""
                              << ""
                              << ""
                              << "zh_CN.UTF-8" << QStringList{u"zh_CN.UTF-8"_qs};
        QTest::newRow("LC_MESSAGES over LANG") << ""
                                               << ""
                                               << "zh_CN.UTF-8"
                                               << "en_US.UTF-8" << QStringList{u"zh_CN.UTF-8"_qs};
        QTest::newRow("LC_ALL over both") << ""
                                          << "en_US.UTF-8"
                                          << "zh_CN.UTF-8"
                                          << "zh_CN.UTF-8" << QStringList{u"en_US.UTF-8"_qs};
        // LANGUAGE is split at its colons and keeps its order, and the locale itself comes last:
        // zh_CN, en, then en_US.UTF-8 from LANG.
        QTest::newRow("LANGUAGE first")
            << "zh_CN:en"
            << ""
            << ""
            << "en_US.UTF-8" << QStringList{u"zh_CN"_qs, u"en"_qs, u"en_US.UTF-8"_qs};
        // LC_ALL outranks LANG, so the locale is C despite the Chinese LANG, and in that locale
        // LANGUAGE has no say.
        QTest::newRow("LANGUAGE passed over in the C locale")
            << "zh_CN"
            << "C"
            << ""
            << "zh_CN.UTF-8" << QStringList{u"C"_qs};
        // With none of the three locale variables set the locale counts as C, so LANGUAGE is
        // ignored here too.
        QTest::newRow("LANGUAGE passed over without a locale") << "zh_CN"
                                                               << ""
                                                               << ""
                                                               << "" << QStringList{u"C"_qs};
    }
    void interfaceLanguagesFromTheEnvironment() {
#ifdef Q_OS_WIN
        QSKIP("Windows gives the user's UI languages, whatever the environment holds");
#else
        QFETCH(QString, language);
        QFETCH(QString, all);
        QFETCH(QString, messages);
        QFETCH(QString, lang);
        QFETCH(QStringList, languages);
        // All four are set in every row, before the call, because the environment belongs to the
        // process and values from the row before would otherwise still count.
        Set("LANGUAGE", language);
        Set("LC_ALL", all);
        Set("LC_MESSAGES", messages);
        Set("LANG", lang);
        QCOMPARE(UserInterfaceLanguages(), languages);
#endif
    }
};

QTEST_GUILESS_MAIN(UserLanguageTest)
#include "UserLanguageTest.moc"
