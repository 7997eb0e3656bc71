// A workbook written under Chinese names: its own file name, its folder, and the temporary
// folder (a Chinese user name puts Chinese in both on Windows). Under Wine the workbook is read
// back by the Windows check on Linux (VORLENA_WORKBOOK_COPY names where it leaves a copy).
#include "batch/XlsxSpreadsheet.h"
#include "support/Recorders.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include "XlsxReadBack.h"
#endif

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {
QDateTime FixedTime() {
    return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
}

// The temporary folder for one test, in every variable a platform reads it from. (On Windows
// through the wide API: a narrow value would lose the Chinese in the ANSI code page.)
class TemporaryFolder {
public:
    explicit TemporaryFolder(const QString& folder) {
        for (const QString& name : {u"TMP"_qs, u"TEMP"_qs, u"TMPDIR"_qs}) {
            m_saved.append({name, qEnvironmentVariable(qPrintable(name)),
                            qEnvironmentVariableIsSet(qPrintable(name))});
            Set(name, QDir::toNativeSeparators(folder));
        }
    }
    ~TemporaryFolder() {
        for (const auto& saved : m_saved) {
            if (saved.set)
                Set(saved.name, saved.value);
            else
                Unset(saved.name);
        }
    }

private:
    static void Set(const QString& name, const QString& value) {
#ifdef Q_OS_WIN
        SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name.utf16()),
                                reinterpret_cast<const wchar_t*>(value.utf16()));
#else
        qputenv(qPrintable(name), value.toUtf8());
#endif
    }
    static void Unset(const QString& name) {
#ifdef Q_OS_WIN
        SetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(name.utf16()), nullptr);
#else
        qunsetenv(qPrintable(name));
#endif
    }
    struct Saved {
        QString name;
        QString value;
        bool set;
    };
    QList<Saved> m_saved;
};

const QMap<QString, QString> kCells = {
    {u"A1"_qs, u"商品网址"_qs},
    {u"B1"_qs, u"商品类目"_qs},
    {u"A2"_qs, u"http://127.0.0.31:18471/offer/628450017301.html"_qs},
    {u"B2"_qs, u"数码电子==>影音设备==>耳机==>蓝牙耳机"_qs},
};
} // namespace

class XlsxChineseNamesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesUnderChineseNames() {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString temp = base.filePath(u"临时文件 张伟"_qs);
        const QString documents = base.filePath(u"文档 张伟"_qs);
        QVERIFY(QDir().mkpath(temp));
        const TemporaryFolder useTemp(temp);
        QCOMPARE(QFileInfo(QDir::tempPath()).canonicalFilePath(),
                 QFileInfo(temp).canonicalFilePath());

        RecordingLinkOpener links;
        XlsxSpreadsheet sheet(documents, links, FixedTime);
        sheet.AddWorkbookWithSheet();
        for (auto it = kCells.begin(); it != kCells.end(); ++it)
            sheet.SetCellText(it.key().mid(1).toInt(), it.key().at(0).unicode() - u'A' + 1,
                              it.value());
        sheet.Show();

        const QString path = sheet.WrittenPath();
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(documents).absoluteFilePath());
        QCOMPARE(QFileInfo(path).fileName(), u"商品类目查询_20240102_030405.xlsx"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK")); // a zip archive, as .xlsx files are
        file.close();
        QVERIFY(QDir(temp).isEmpty()); // the temporary files are gone
#ifdef Q_OS_WIN
        const QString copy = qEnvironmentVariable("VORLENA_WORKBOOK_COPY");
        if (copy.isEmpty())
            QSKIP("read back by the Windows check (VORLENA_WORKBOOK_COPY)");
        QVERIFY(QDir().mkpath(copy));
        QFile::remove(copy + u"/chinese-names.xlsx"_qs);
        QVERIFY(QFile::copy(path, copy + u"/chinese-names.xlsx"_qs));
        QFile expected(copy + u"/chinese-names.cells"_qs);
        QVERIFY(expected.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (auto it = kCells.begin(); it != kCells.end(); ++it)
            expected.write((it.key() + u'=' + it.value() + u'\n').toUtf8());
#else
        const XlsxContent content = ReadXlsx(path);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(CellListing(content.values), CellListing(kCells));
#endif
    }
};

QTEST_GUILESS_MAIN(XlsxChineseNamesTest)
#include "XlsxChineseNamesTest.moc"
