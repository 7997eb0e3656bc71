// The look the fixed layout was made for: Fusion and a CJK font at 12 pixels, its families in
// the platform's order, one of which this machine has.
#include "desktop/Appearance.h"

#include <QApplication>
#include <QFontInfo>
#include <QStyle>
#include <QTest>

class AppearanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void familiesBeginWithThePlatformsOwn_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("family");
#ifdef Q_OS_WIN
        QTest::newRow("the users' sans first") << 0 << QStringLiteral("Microsoft YaHei");
        QTest::newRow("then the users' serif") << 1 << QStringLiteral("SimSun");
        QTest::newRow("then a test machine's") << 2 << QStringLiteral("Noto Sans CJK SC");
#else
        QTest::newRow("Debian's CJK font first") << 0 << QStringLiteral("Noto Sans CJK SC");
#endif
    }
    void familiesBeginWithThePlatformsOwn() {
        QFETCH(int, index);
        QFETCH(QString, family);
        const QStringList families = LayoutFontFamilies();
        QVERIFY2(index < families.size(), qPrintable(families.join(u", ")));
        QCOMPARE(families.at(index), family);
        QCOMPARE(LayoutFont().families(), families);
    }

    void applicationTakesFusionAndTheLayoutFont() {
        UseLayoutAppearance();
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        const QFont font = QApplication::font();
        QCOMPARE(font.pixelSize(), 12);
        QCOMPARE(font.families(), LayoutFontFamilies());
        // The machine has one of the families: no fallback to a font without Chinese.
        const QString used = QFontInfo(font).family();
        QVERIFY2(LayoutFontFamilies().contains(used), qPrintable(used));
    }
};

QTEST_MAIN(AppearanceTest)
#include "AppearanceTest.moc"
