#include "desktop/QtLinkOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Opening a written workbook with the desktop's opener (a stand-in script on PATH here): when
// nothing opens it, one plain line names the file.
class QtLinkOpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QByteArray m_path;

    // An xdg-open that leaves a mark and ends with `status`; none at all for a negative one.
    void InstallOpener(int status) {
        const QString bin = m_folder.filePath(u"bin%1"_qs.arg(status));
        QDir().mkpath(bin);
        if (status >= 0) {
            QFile script(bin + u"/xdg-open");
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho \"$1\" > \"" + QFile::encodeName(Mark()) + "\"\nexit " +
                         QByteArray::number(status) + "\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin));
    }
    QString Mark() const { return m_folder.filePath(u"opened"_qs); }

private Q_SLOTS:
    void initTestCase() { m_path = qgetenv("PATH"); }
    void cleanup() {
        qputenv("PATH", m_path);
        QFile::remove(Mark());
    }

    void unopenedFileIsNamed_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("named");
        QTest::newRow("opened") << 0 << false;
        QTest::newRow("no program for the file") << 3 << true;
        QTest::newRow("opening failed") << 4 << true;
        QTest::newRow("no opener at all") << -1 << true;
    }
    void unopenedFileIsNamed() {
        QFETCH(int, status);
        QFETCH(bool, named);
        InstallOpener(status);
        QStringList lines;
        QtLinkOpener opener([&lines](const QString& line) { lines << line; });
        const QString workbook = m_folder.filePath(u"Vorlena 20261224.xlsx"_qs);
        opener.Open(QUrl::fromLocalFile(workbook));
        if (named) {
            QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
            QCOMPARE(lines.first(), u"vorlena: could not open "_qs + workbook);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(Mark()), 10000);
            QTest::qWait(200); // the opener's end is taken in
            QVERIFY(lines.isEmpty());
        }
        if (status >= 0) {
            QFile mark(Mark());
            QVERIFY(mark.open(QIODevice::ReadOnly));
            QCOMPARE(mark.readAll().trimmed(), QFile::encodeName(workbook));
        }
    }
};

QTEST_GUILESS_MAIN(QtLinkOpenerTest)
#include "QtLinkOpenerTest.moc"
