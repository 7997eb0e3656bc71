#include "desktop/QtFileChooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// The open dialog as the user meets it; the test answers it the way the user would.
class QtFileChooserTest : public QObject {
    Q_OBJECT

    // Runs the chooser with `answer` acting in its dialog once it is open.
    static QString Choose(QtFileChooser& chooser, const std::function<void(QFileDialog&)>& answer) {
        QTimer watch;
        bool answered = false;
        connect(&watch, &QTimer::timeout, &watch, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog && !answered) {
                answered = true;
                answer(*dialog);
            }
        });
        watch.start(20);
        return chooser.ChooseOpenFile(u"文本文件(*.txt)"_qs, u"*.txt"_qs);
    }

private Q_SLOTS:
    void captionIsChineseAndCancelKeepsTheName() {
        QWidget mainWindow;
        mainWindow.show();
        QtFileChooser chooser(QDir::tempPath(), &mainWindow);
        QStringList captions;
        QCOMPARE(Choose(chooser,
                        [&](QFileDialog& dialog) {
                            captions << dialog.windowTitle();
                            dialog.reject();
                        }),
                 QString());
        QCOMPARE(captions, QStringList{u"打开"_qs});
    }

    // The documents folder the first time, then the folder of the list chosen last, and a
    // cancel there still gives that list.
    void opensInTheDocumentsFolderThenWhereTheLastListWas() {
        QTemporaryDir documents;
        QTemporaryDir elsewhere;
        const QString list = elsewhere.filePath(u"商品网址.txt"_qs);
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QWidget mainWindow;
        mainWindow.show();
        QtFileChooser chooser(documents.path(), &mainWindow);

        QStringList opened;
        const auto record = [&](QFileDialog& dialog) {
            opened << QDir(dialog.directory()).canonicalPath();
        };
        QCOMPARE(Choose(chooser,
                        [&](QFileDialog& dialog) {
                            record(dialog);
                            // Typed into its name box, as a user names a file.
                            if (auto* name = dialog.findChild<QLineEdit*>(u"fileNameEdit"_qs)) {
                                name->setText(list);
                                QMetaObject::invokeMethod(&dialog, "accept");
                            } else {
                                dialog.reject(); // the comparison below says so
                            }
                        }),
                 list);
        QCOMPARE(Choose(chooser,
                        [&](QFileDialog& dialog) {
                            record(dialog);
                            dialog.reject();
                        }),
                 list);
        QCOMPARE(opened, (QStringList{QDir(documents.path()).canonicalPath(),
                                      QDir(elsewhere.path()).canonicalPath()}));
    }
};

QTEST_MAIN(QtFileChooserTest)
#include "QtFileChooserTest.moc"
