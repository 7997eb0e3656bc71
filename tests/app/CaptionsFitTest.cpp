// Every caption of both windows fits its control, measured with the font and style that the
// programs set in code (and so use on Windows too).
#include "app/Form1.h"
#ifdef VORLENA_TEST_BROWSER_WINDOW
#include "browser/WebRig.h"
#else
#include "support/TestRig.h"
#endif
#include "desktop/Appearance.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>

namespace {
// Room for text inside a control, as its style lays it out.
QRect TextRoom(QWidget* widget) {
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // initFrom copies the widget's rectangle, state and font metrics but not its caption,
        // which is set by hand. Without it the style would work out the contents of an empty
        // rectangle.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        return radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
        // QLineEdit keeps two pixels between its frame and the text on each side.
        return edit->contentsRect()
            .marginsRemoved(edit->textMargins())
            .adjusted(frame + 2, frame, -frame - 2, -frame);
    }
    return widget->contentsRect();
}

QSize OneLine(const QFontMetrics& metrics, const QString& text) {
    return QSize(metrics.horizontalAdvance(text), metrics.tightBoundingRect(text).height());
}

// What a caption needs: one line as wide as its advance and as high as its glyphs' ink (a
// line's leading may be cut, the characters may not), or a wrapping label's whole text.
QString Clipped(QWidget* widget) {
    QString text;
    QSize needed;
    const QRect room = TextRoom(widget);
    const QFontMetrics metrics(widget->font());
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        // A text document has a margin of a few pixels by default, which would be counted as part
        // of the caption and report labels that fit.
        document.setDocumentMargin(0);
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            document.setHtml(label->text());
        else
            document.setPlainText(label->text());
        // Taken from the document and not from the label, so that markup such as a bold tag is not
        // measured as visible characters.
        text = document.toPlainText();
        needed = OneLine(metrics, text);
        const bool wraps = label->wordWrap() || label->textFormat() == Qt::RichText;
        // A caption that fits on one line keeps its ink height. One that does not is laid out at
        // the room's width: text 150 wide in a room 100 wide breaks into two or more lines, and
        // their full height, leading included, has to fit.
        if (wraps && needed.width() > room.width()) {
            document.setTextWidth(room.width());
            needed = document.size().toSize();
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        text = button->text();
        needed = OneLine(metrics, text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        needed = OneLine(metrics, text);
    }
    // An exact fit passes. Text needing 61x12 in a room of 60x20 fails on the width alone and is
    // reported as "needs 61x12, has 60x20".
    if (text.isEmpty() || (needed.width() <= room.width() && needed.height() <= room.height()))
        return {};
    return widget->objectName() + u" \"" + text + u"\": needs " + QString::number(needed.width()) +
           u'x' + QString::number(needed.height()) + u", has " + QString::number(room.width()) +
           u'x' + QString::number(room.height());
}
} // namespace

class CaptionsFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the tests, because the style check, the font check and the measurements all
    // depend on it.
    void initTestCase() { UseLayoutAppearance(); }

    void styleAndFontAreTheLayouts() {
        QCOMPARE(QApplication::style()->name(), u"fusion"_qs);
        // QFontInfo gives the font the system really matched, while QFont repeats what was asked
        // for, so a missing family shows up here.
        const QFontInfo used(QApplication::font());
        QCOMPARE(used.pixelSize(), LayoutFont().pixelSize());
        // This machine has the first family (Debian's fonts-noto-cjk); Windows takes the next.
        QVERIFY2(LayoutFont().families().contains(used.family()), qPrintable(used.family()));
    }

    void everyCaptionFits_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("controls");
        QTest::newRow("main window") << u"Form1"_qs << 15;
#ifdef VORLENA_TEST_BROWSER_WINDOW
        QTest::newRow("browser window") << u"Form4"_qs << 9;
#endif
    }
    void everyCaptionFits() {
        QFETCH(QString, window);
        QFETCH(int, controls);
#ifdef VORLENA_TEST_BROWSER_WINDOW
        WebRig rig;
#else
        TestRig rig;
#endif
        std::unique_ptr<QWidget> shown;
        if (window == u"Form1")
            shown = std::make_unique<Form1>(rig.session);
#ifdef VORLENA_TEST_BROWSER_WINDOW
        else
            shown = std::make_unique<Form4>(rig.session.fields, rig.settings, rig.prompts,
                                            rig.links, rig.web.Profile(), rig.shutdown);
#endif
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        QStringList clipped;
        int measured = 0;
        for (QWidget* widget : shown->findChildren<QWidget*>()) {
            if (widget->objectName().isEmpty() || widget->parentWidget() == nullptr)
                continue; // a control's own inner parts
            if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QAbstractButton*>(widget) &&
                !qobject_cast<QLineEdit*>(widget))
                continue;
            ++measured;
            const QString problem = Clipped(widget);
            if (!problem.isEmpty())
                clipped << problem;
        }
        QVERIFY2(measured >= controls, qPrintable(QString::number(measured)));
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(u'\n')));
    }
};

#ifdef VORLENA_TEST_BROWSER_WINDOW
VORLENA_WEB_TEST_MAIN(CaptionsFitTest)
#else
QTEST_MAIN(CaptionsFitTest)
#endif
#include "CaptionsFitTest.moc"
