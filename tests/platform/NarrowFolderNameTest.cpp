/*
 * Checks how a folder name becomes bytes that a narrow file call can open. One test passes in its
 * own encoder and short-name lookup, so its rows do not depend on the system's code page. The
 * other uses the system's own answer and proves it by creating a file through it.
 */
#include "platform/NarrowFolderName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
// A narrow encoding that holds ASCII only, as a Western code page lacks Chinese.
NarrowNames AsciiOnly(QString shortName) {
    NarrowNames names;
    names.encode = [](const QString& text) -> std::optional<QByteArray> {
        for (const QChar c : text)
            if (c.unicode() >= 0x80)
                return std::nullopt;
        // The loop has let through nothing above 0x7F, so toLatin1() loses no character.
        return text.toLatin1();
    };
    // The short name is captured by value because the function object outlives this call's
    // parameter.
    names.shortName = [shortName](const QString&) { return shortName; };
    return names;
}
} // namespace

class NarrowFolderNameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choosesANameThatReachesTheFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("plain")
            << u"C:/Users/li/AppData/Local/Temp"_qs << QString()
            << QDir::toNativeSeparators(u"C:/Users/li/AppData/Local/Temp"_qs).toLatin1();
        QTest::newRow("chinese user, short name")
            << u"C:/Users/张伟/AppData/Local/Temp"_qs << u"C:/Users/5F20~1/AppData/Local/Temp"_qs
            << QDir::toNativeSeparators(u"C:/Users/5F20~1/AppData/Local/Temp"_qs).toLatin1();
        QTest::newRow("chinese user, no short name")
            << u"C:/Users/张伟/AppData/Local/Temp"_qs << QString() << QByteArray();
        // The short name has to pass the encoder too. Here it still holds 张伟, so the answer is
        // empty, not bytes with characters lost.
        QTest::newRow("short name still not narrow")
            << u"C:/Users/张伟/Temp"_qs << u"C:/Users/张伟/Temp"_qs << QByteArray();
        QTest::newRow("no folder") << QString() << QString() << QByteArray();
    }
    void choosesANameThatReachesTheFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, shortName);
        QFETCH(QByteArray, expected);
        QCOMPARE(NarrowFolderName(folder, AsciiOnly(shortName)), expected);
    }

    // The system's own answer for a Chinese folder: when there is one, a narrow fopen() with it
    // creates the file in that very folder.
    void systemNameOpensTheFolder() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString folder = base.filePath(u"用户 张伟"_qs);
        QVERIFY(QDir().mkpath(folder));
        const QByteArray narrow = NarrowFolderName(folder);
#ifndef Q_OS_WIN
        QVERIFY(!narrow.isEmpty()); // file names are UTF-8 here
#endif
        if (narrow.isEmpty())
            QSKIP("neither the name nor a short name is narrow on this system");
        const QByteArray probe = narrow + QDir::separator().toLatin1() + "probe";
        FILE* file = std::fopen(probe.constData(), "wb");
        QVERIFY(file);
        std::fclose(file);
        // QFile takes the Unicode name, so finding the probe here shows that the narrow bytes led
        // to the same folder.
        QVERIFY(QFile::exists(folder + u"/probe"_qs));
    }
};

QTEST_GUILESS_MAIN(NarrowFolderNameTest)
#include "NarrowFolderNameTest.moc"
