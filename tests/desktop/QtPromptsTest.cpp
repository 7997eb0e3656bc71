#include "desktop/QtPrompts.h"
#include "desktop/Appearance.h"
#include "desktop/QtTranslation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

const QString kTitle = QStringLiteral("Vorlena商品类目查询");

// What the user saw in the box that was open, before the watcher closed it with OK.
struct SeenBox {
    QStringList buttons;
    int width = 0;
    int captionWidth = 0;
};

} // namespace

// The message boxes as the user meets them, with Qt's own texts in Chinese.
class QtPromptsTest : public QObject {
    Q_OBJECT

    // Runs `ask` and reads the box it opens, then presses its OK button.
    SeenBox Watch(const std::function<void()>& ask) {
        SeenBox seen;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            watch.stop();
            for (QAbstractButton* button : box->buttons())
                seen.buttons << button->text();
            seen.buttons.sort();
            seen.width = box->frameGeometry().width();
            seen.captionWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->button(QMessageBox::Ok)->click();
        });
        watch.start(10);
        ask();
        return seen;
    }

private Q_SLOTS:
    void initTestCase() {
        UseLayoutAppearance();
        QVERIFY2(LoadQtChineseTexts(*QCoreApplication::instance()),
                 qPrintable(u"qtbase_zh_CN.qm in none of " + QtTranslationFolders().join(u", ") +
                            u" (apt-get install qt6-translations-l10n)"));
    }

    void buttonsSpeakChinese_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("message") << false << QStringList{u"确定"_qs};
        QTest::newRow("question") << true << QStringList{u"取消"_qs, u"确定"_qs};
    }
    void buttonsSpeakChinese() {
        QFETCH(bool, confirm);
        QFETCH(QStringList, buttons);
        QWidget window;
        window.show();
        QtPrompts prompts(kTitle, &window);
        bool answer = false;
        const SeenBox seen = Watch([&] {
            if (confirm)
                answer = prompts.Confirm(u"是否下载新版本？"_qs);
            else
                prompts.Inform(u"提交网址成功！"_qs);
        });
        QCOMPARE(seen.buttons, buttons);
        QCOMPARE(answer, confirm); // OK was pressed
    }

    // A short message still leaves the title bar room for the whole caption.
    void boxIsWideEnoughForItsCaption_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << u"提交网址成功！"_qs;
        QTest::newRow("one character") << u"好"_qs;
    }
    void boxIsWideEnoughForItsCaption() {
        QFETCH(QString, text);
        QWidget window;
        window.show();
        QtPrompts prompts(kTitle, &window);
        const SeenBox seen = Watch([&] { prompts.Inform(text); });
        QVERIFY(seen.captionWidth > 0);
        // The caption, beside a close button and the system menu's icon at the least.
        QVERIFY2(seen.width >= seen.captionWidth + 100,
                 qPrintable(QString::number(seen.width) + u" for a caption of " +
                            QString::number(seen.captionWidth)));
    }

    // Qt's own file dialog (where no native one is) in Chinese too.
    void fileDialogSpeaksChinese() {
        QFileDialog dialog(nullptr, u"打开"_qs);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QStringList labels;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            labels << label->text();
        QStringList buttons;
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            buttons << button->text();
        QVERIFY2(buttons.contains(u"取消"_qs), qPrintable(buttons.join(u'|')));
        QVERIFY2(!labels.contains(u"Look in:"_qs), qPrintable(labels.join(u'|')));
        dialog.reject();
    }
};

QTEST_MAIN(QtPromptsTest)
#include "QtPromptsTest.moc"
