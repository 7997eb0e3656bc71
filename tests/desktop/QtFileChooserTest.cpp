/*
 * Checks the open dialog's Chinese caption and the empty name returned on cancel, using a
 * repeating timer, started before the blocking call, that finds the modal dialog, notes its title
 * and rejects it.
 */
#include "desktop/QtFileChooser.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

// The open dialog as the user meets it; the test cancels it the way the user would.
class QtFileChooserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void captionIsChineseAndCancelKeepsTheName() {
        QWidget mainWindow;
        mainWindow.show();
        QtFileChooser chooser(&mainWindow);
        QStringList captions;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&captions] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                captions << dialog->windowTitle();
                dialog->reject();
            }
        });
        watch.start(20);
        QCOMPARE(chooser.ChooseOpenFile(u"文本文件(*.txt)"_qs, u"*.txt"_qs), QString());
        // Exactly one entry: no dialog seen, or a second one, fails here.
        QCOMPARE(captions, QStringList{u"打开"_qs});
    }
};

QTEST_MAIN(QtFileChooserTest)
#include "QtFileChooserTest.moc"
