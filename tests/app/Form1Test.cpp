#include "app/Form1.h"
#include "support/GatedProxyLookup.h"
#include "support/TestHttpServer.h"
#include "support/WindowRig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>

#include <memory>

namespace {

// One expected control. Both rectangles are relative to the container named in the row, not to the
// window, because that is how QWidget::geometry() reports them.
struct ControlRow {
    const char* name;
    const char* kind;
    const char* container;
    QRect twips;  // as the layout gives it
    QRect pixels; // worked out by hand at 15 twips per pixel
    const char16_t* caption;
};

// Pixels are twips divided by 15, rounded to the nearest whole number. Command3 is the row where
// that matters: 1120 / 15 is 74.67, so its y is 75. A control added to the form needs a row here,
// or everyDrawnControlAndNothingElse fails.
const ControlRow Controls[] = {
    {"Frame3", "frame", "Form1", {120, 120, 8775, 2775}, {8, 8, 585, 185}, u""},
    {"Text2", "text", "Frame3", {120, 240, 5175, 375}, {8, 16, 345, 25}, u"输入Vorlena商品网址"},
    {"Command7", "button", "Frame3", {5520, 240, 975, 375}, {368, 16, 65, 25}, u"查询类目"},
    {"Command2", "button", "Frame3", {6720, 240, 975, 375}, {448, 16, 65, 25}, u"批量查询"},
    {"Label5", "label", "Frame3", {8040, 360, 375, 255}, {536, 24, 25, 17}, u"教程"},
    {"Frame1", "frame", "Frame3", {120, 720, 8535, 1935}, {8, 48, 569, 129}, u""},
    {"Label2", "label", "Frame1", {360, 360, 8055, 375}, {24, 24, 537, 25}, u"商品名称："},
    {"Label3", "label", "Frame1", {360, 960, 8055, 615}, {24, 64, 537, 41}, u"商品类目："},
    {"Frame5", "frame", "Frame1", {1440, 360, 5535, 975}, {96, 24, 369, 65}, u""},
    {"Label4", "label", "Frame5", {360, 360, 4215, 375}, {24, 24, 281, 25}, u"正在查询。。。"},
    {"Frame4", "frame", "Form1", {120, 3000, 8775, 735}, {8, 200, 585, 49}, u""},
    {"Text1", "text", "Frame4", {240, 240, 2175, 375}, {16, 16, 145, 25}, u"输入查询有误的网址"},
    {"Option1", "option", "Frame4", {2520, 240, 1215, 375}, {168, 16, 81, 25}, u"没有类目"},
    {"Option2", "option", "Frame4", {3840, 240, 1095, 375}, {256, 16, 73, 25}, u"类目有误"},
    {"Command8", "button", "Frame4", {5040, 240, 1575, 375}, {336, 16, 105, 25}, u"提交错误类目"},
    {"Label1",
     "label",
     "Frame4",
     {6840, 240, 1455, 375},
     {456, 16, 97, 25},
     u"不输网址即为提交当前查询的网址"},
    {"Frame2", "frame", "Form1", {9000, 120, 2535, 3615}, {600, 8, 169, 241}, u""},
    {"Command4", "button", "Frame2", {240, 240, 1935, 495}, {16, 16, 129, 33}, u"登录Vorlena"},
    {"Command3",
     "button",
     "Frame2",
     {240, 1120, 1935, 495},
     {16, 75, 129, 33},
     u"复制Kestal商品软件"},
    {"Command6", "button", "Frame2", {240, 2880, 1935, 495}, {16, 192, 129, 33}, u"退出软件"},
};

// Compares the exact class name instead of casting, because QLabel derives from QFrame and a cast
// to QFrame would accept labels too. A subclass that declares Q_OBJECT reports its own name and so
// ends up as "other".
const char* KindOf(const QWidget* widget) {
    const QByteArray cls = widget->metaObject()->className();
    if (cls == "QFrame")
        return "frame";
    if (cls == "QLineEdit")
        return "text";
    if (cls == "QPushButton")
        return "button";
    if (cls == "QLabel")
        return "label";
    if (cls == "QRadioButton")
        return "option";
    return "other";
}

// The text a user reads on the control, whatever format it is held in.
QString ShownText(const QWidget* widget) {
    // Only labels set explicitly to RichText are converted to plain text; a label in another
    // format is returned as stored. Frames fall through to the empty string, which equals the u""
    // captions in the table.
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->textFormat() == Qt::RichText
                   ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                   : label->text();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    return {};
}

// The control alone, as it paints itself, without what lies on it.
QImage Paint(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_RGB32);
    // Green is none of the expected colours, so areas the widget leaves unpainted show up as a
    // wrong background instead of passing by chance.
    image.fill(Qt::green);
    // Passing DrawWindowBackground without DrawChildren is what keeps child widgets out of the
    // image; the default flags would include them.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

// Takes the background to be the colour covering the most pixels, which holds as long as text and
// rim cover less than the fill. The mask drops the alpha byte, so results compare by red, green
// and blue alone.
QRgb MostFrequentColour(const QImage& image) {
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) & RGB_MASK];
    QRgb best = 0;
    // Starting below zero lets the first entry win; an image without pixels yields 0, which is
    // black.
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    return best;
}

// Sum of the three channel differences, from 0 to 765, ignoring alpha. Pink (255, 192, 192)
// against blue (0, 0, 255) gives 255 + 192 + 63 = 510, which is the scale for the thresholds used
// below.
int Distance(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

// The pixel that differs most from the background: the core of a glyph stroke.
QRgb StrongestInk(const QImage& image, QRgb background, QRect area = {}) {
    // A default QRect is null and stands for the whole image. Any other area must lie inside the
    // image, since its pixels are read without clipping.
    if (area.isNull())
        area = image.rect();
    // Starting from the background means an area without ink returns the background itself, at
    // distance 0. The loops use <= because QRect's right() and bottom() are the last pixels inside
    // the rectangle.
    QRgb strongest = background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (Distance(p, background) > Distance(strongest, background))
                strongest = p;
        }
    return strongest;
}

// Remembers the order in which watched widgets become disabled.
class DisableOrder : public QObject {
public:
    QStringList names;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends EnabledChange after the state has changed and for both directions, so
        // isEnabled() tells disabling from enabling. The cast relies on the filter being installed
        // on widgets only.
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(watched)->isEnabled())
            names << watched->objectName();
        // Returning false passes the event on, so watching does not alter how the widget reacts.
        return false;
    }
};

} // namespace

class Form1Test : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowRig> m_rig;

private Q_SLOTS:
    void init() {
        m_rig = std::make_unique<WindowRig>();
        m_rig->Open();
        QVERIFY(m_rig->Show());
    }

    void cleanup() { m_rig.reset(); }

    void windowTitleAndClientArea() {
        QCOMPARE(m_rig->form->windowTitle(), u"Vorlena商品类目查询"_qs);
        QCOMPARE(m_rig->form->size(), QSize(773, 254)); // 11595 x 3810 twips
        QCOMPARE(m_rig->form->objectName(), u"Form1"_qs);
    }

    void everyDrawnControlAndNothingElse() {
        QSet<QString> expected;
        for (const ControlRow& row : Controls)
            expected << QString::fromLatin1(row.name);
        QSet<QString> named;
        const auto children = m_rig->form->findChildren<QWidget*>();
        for (const QWidget* child : children)
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"))
                named << child->objectName();
        QCOMPARE(named, expected); // no WebBrowser1 or CommonDialog1 among them
    }

    void control_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(Controls)); ++i)
            QTest::newRow(Controls[i].name) << i;
    }
    void control() {
        QFETCH(int, index);
        const ControlRow& row = Controls[index];
        // Guards the hand-worked pixels against slips in this table.
        const QRect& t = row.twips;
        const QRect& p = row.pixels;
        for (const auto& [tw, px] : {std::pair{t.x(), p.x()},
                                     {t.y(), p.y()},
                                     {t.width(), p.width()},
                                     {t.height(), p.height()}})
            QVERIFY2(qAbs(px * 15 - tw) <= 7, row.name);

        QWidget* widget = m_rig->Control(row.name);
        QVERIFY(widget);
        QCOMPARE(KindOf(widget), row.kind);
        QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(row.container));
        QCOMPARE(ShownText(widget), QString::fromUtf16(row.caption));
        QVERIFY(widget->isVisible());

        // Nothing follows the window's size.
        for (const QSize size : {QSize(773, 254), QSize(1200, 700), QSize(400, 150)}) {
            m_rig->form->resize(size);
            QCoreApplication::processEvents();
            QCOMPARE(widget->geometry(), row.pixels);
        }
    }

    void colour_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("ink"); // invalid: not checked
        const QColor pink(255, 192, 192);
        const QColor button(255, 128, 128);
        const QColor blue(0, 0, 255);
        const QColor darkBlue(0, 0, 192);
        for (const char* frame : {"Frame1", "Frame2", "Frame3", "Frame4", "Frame5"})
            QTest::newRow(frame) << QString::fromLatin1(frame) << pink << QColor();
        for (const char* option : {"Option1", "Option2"})
            QTest::newRow(option) << QString::fromLatin1(option) << pink << QColor();
        QTest::newRow("Label1") << u"Label1"_qs << pink << blue;
        QTest::newRow("Label4") << u"Label4"_qs << pink << blue;
        QTest::newRow("Label5") << u"Label5"_qs << pink << blue;
        QTest::newRow("Label2") << u"Label2"_qs << pink << darkBlue;
        QTest::newRow("Label3") << u"Label3"_qs << pink << darkBlue;
        for (const char* command : {"Command2", "Command3", "Command6", "Command7", "Command8"})
            QTest::newRow(command) << QString::fromLatin1(command) << button << QColor();
        QTest::newRow("Command4") << u"Command4"_qs << QColor(255, 128, 0) << QColor();
    }
    void colour() {
        QFETCH(QString, name);
        QFETCH(QColor, background);
        QFETCH(QColor, ink);
        QWidget* widget = m_rig->form->findChild<QWidget*>(name);
        QVERIFY(widget);
        const QImage image = Paint(widget);
        const QRgb back = MostFrequentColour(image);
        QCOMPARE(QColor(back), background);
        if (name.startsWith(u"Frame")) // a frame shows its rim
            QVERIFY(Distance(image.pixel(0, image.height() / 2), back) > 60);
        if (ink.isValid()) {
            // Anti-aliasing blends the edges; the middle of a stroke is the ink itself.
            const QRgb strongest = StrongestInk(image, back);
            QVERIFY2(Distance(strongest, ink.rgb()) <= 30,
                     qPrintable(QColor(strongest).name() + u" for "_qs + ink.name()));
        }
    }

    void label1WrapsInsideItsBox() {
        auto* label = m_rig->Control<QLabel>("Label1");
        const QImage image = Paint(label);
        const QRgb back = MostFrequentColour(image);
        const int w = image.width();
        const int h = image.height();
        auto inked = [&](QRect area) {
            return Distance(StrongestInk(image, back, area), back) > 200;
        };
        // Two lines, the upper one filling the width, and neither cut off at an edge.
        QVERIFY(inked({0, 0, w, h / 2}));
        QVERIFY(inked({0, h / 2 + 1, w, h - h / 2 - 1}));
        QVERIFY(inked({w * 3 / 4, 0, w / 4, h / 2}));
        QVERIFY(!inked({0, 0, w, 1}));
        QVERIFY(!inked({0, h - 1, w, 1}));
    }

    void frame5LiesOverTheResultLines_data() {
        QTest::addColumn<QString>("line");
        QTest::newRow("Label2") << u"Label2"_qs;
        QTest::newRow("Label3") << u"Label3"_qs;
    }
    void frame5LiesOverTheResultLines() {
        QFETCH(QString, line);
        auto* frame1 = m_rig->Control("Frame1");
        auto* frame5 = m_rig->Control("Frame5");
        const QRect overlap =
            m_rig->form->findChild<QWidget*>(line)->geometry() & frame5->geometry();
        QVERIFY(!overlap.isEmpty());
        // A point of the overlap that Label4 does not cover.
        const QPoint at(overlap.right() - 1, overlap.top() + 1);
        QWidget* hit = frame1->childAt(at);
        QVERIFY(hit);
        QVERIFY2(hit == frame5 || frame5->isAncestorOf(hit), qPrintable(hit->objectName()));
    }

    void option2SelectedAtStart() {
        QVERIFY(m_rig->Control<QRadioButton>("Option2")->isChecked());
        QVERIFY(!m_rig->Control<QRadioButton>("Option1")->isChecked());
    }

    void resultLinesCanBeSelected_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Label2") << u"Label2"_qs;
        QTest::newRow("Label3") << u"Label3"_qs;
    }
    void resultLinesCanBeSelected() {
        QFETCH(QString, name);
        auto* label = m_rig->form->findChild<QLabel*>(name);
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        m_rig->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->form.get()));

        // A drag over the start of the line selects it...
        QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 8));
        QTest::mouseMove(label, QPoint(40, 8));
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(40, 8));
        QVERIFY(label->hasSelectedText());
        QVERIFY(label->text().startsWith(label->selectedText()));
        // ...and the keyboard selects all of it and copies it.
        QTest::keyClick(label, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(label->selectedText(), label->text());
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), label->text());
    }

    void clickEmptiesTheBox_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Text2") << u"Text2"_qs;
        QTest::newRow("Text1") << u"Text1"_qs;
    }
    void clickEmptiesTheBox() {
        QFETCH(QString, name);
        auto* box = m_rig->form->findChild<QLineEdit*>(name);
        QVERIFY(!box->text().isEmpty());
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->text(), QString());

        // Also after the user has typed into it, and on every later click.
        for (int round = 0; round < 2; ++round) {
            QTest::keyClicks(box, u"http://offer.vorlena.test/offer/1.html"_qs);
            QCOMPARE(box->text(), u"http://offer.vorlena.test/offer/1.html"_qs);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
            QCOMPARE(box->text(), QString());
        }
    }

    // The hint is selected at the first show: what the user types or pastes replaces it.
    void hintGivesWayToTheFirstInput_data() {
        QTest::addColumn<bool>("paste");
        QTest::newRow("typed") << false;
        QTest::newRow("pasted") << true;
    }
    void hintGivesWayToTheFirstInput() {
        QFETCH(bool, paste);
        m_rig->form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_rig->form.get()));
        auto* text2 = m_rig->Control<QLineEdit>("Text2");
        QCOMPARE(QApplication::focusWidget(), text2);
        QCOMPARE(text2->selectedText(), u"输入Vorlena商品网址"_qs);
        const QString address = u"http://offer.vorlena.test/offer/1.html"_qs;
        if (paste) {
            QGuiApplication::clipboard()->setText(address);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(QApplication::focusWidget(), address);
        }
        QCOMPARE(text2->text(), address);
    }

    void busyState() {
        DisableOrder order;
        const QStringList commands{u"Command7"_qs, u"Command2"_qs, u"Command8"_qs};
        for (const QString& name : commands)
            m_rig->form->findChild<QWidget*>(name)->installEventFilter(&order);

        m_rig->form->EnterBusyState(u"正在提交......"_qs);
        QCOMPARE(order.names, commands);
        QVERIFY(m_rig->Control("Frame5")->isVisible());
        QCOMPARE(m_rig->Control<QLabel>("Label4")->text(), u"正在提交......"_qs);
        // Everything else stays usable during a command.
        for (const ControlRow& row : Controls) {
            const QString name = QString::fromLatin1(row.name);
            QCOMPARE(m_rig->form->findChild<QWidget*>(name)->isEnabled(), !commands.contains(name));
        }

        m_rig->form->LeaveBusyState();
        for (const QString& name : commands)
            QVERIFY(m_rig->form->findChild<QWidget*>(name)->isEnabled());
        QVERIFY(!m_rig->Control("Frame5")->isVisible());

        m_rig->form->EnterBusyState(u"正在查询......"_qs);
        QVERIFY(m_rig->Control("Frame5")->isVisible());
        QCOMPARE(m_rig->Control<QLabel>("Label4")->text(), u"正在查询......"_qs);
    }

    void enterInText2_data() {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("clicks");
        QTest::newRow("idle, Return") << false << int(Qt::Key_Return) << 1;
        QTest::newRow("idle, keypad Enter") << false << int(Qt::Key_Enter) << 1;
        QTest::newRow("busy, Return") << true << int(Qt::Key_Return) << 0;
    }
    void enterInText2() {
        QFETCH(bool, busy);
        QFETCH(int, key);
        QFETCH(int, clicks);
        QSignalSpy clicked(m_rig->Control<QPushButton>("Command7"), &QPushButton::clicked);
        if (busy)
            m_rig->form->EnterBusyState(u"正在查询......"_qs);
        QTest::keyClick(m_rig->Control("Text2"), Qt::Key(key));
        QCOMPARE(clicked.count(), clicks);
    }

    void label5OpensTheTutorial_data() {
        QTest::addColumn<QString>("tutorialUrl");
        QTest::addColumn<bool>("opened");
        QTest::newRow("start-up exchange failed") << u"Text14"_qs << false;
        QTest::newRow("empty entry") << QString() << false;
        QTest::newRow("web address") << u"http://127.0.0.1:1/t"_qs << true;
    }
    void label5OpensTheTutorial() {
        QFETCH(QString, tutorialUrl);
        QFETCH(bool, opened);
        m_rig->form->Session().TutorialUrl = tutorialUrl;
        QTest::mouseClick(m_rig->Control("Label5"), Qt::LeftButton);
        QCOMPARE(m_rig->links.opened, opened ? QList<QUrl>{QUrl(tutorialUrl)} : QList<QUrl>{});
    }

    void command3OpensTheCompanionToolPage() {
        QTest::mouseClick(m_rig->Control("Command3"), Qt::LeftButton);
        QCOMPARE(m_rig->links.opened, QList<QUrl>{QUrl(m_rig->settings.companionToolPageUrl)});
    }

    void closing_data() {
        QTest::addColumn<bool>("byCommand6");
        QTest::newRow("Command6") << true;
        QTest::newRow("close box") << false;
    }
    void closing() {
        QFETCH(bool, byCommand6);
        QList<bool> shutdownAtClosing;
        connect(m_rig->form.get(), &Form1::closing, this,
                [&] { shutdownAtClosing << m_rig->shutdown.IsRequested(); });
        if (byCommand6)
            QTest::mouseClick(m_rig->Control("Command6"), Qt::LeftButton);
        else
            m_rig->form->close();
        QVERIFY(!m_rig->form->isVisible());
        QVERIFY(m_rig->shutdown.IsRequested());
        // The browser window gets its turn before the waits are told to unwind.
        QCOMPARE(shutdownAtClosing, QList<bool>{false});
    }

    void firstPaintIsSignalledOnce() {
        Form1 form(m_rig->session);
        QSignalSpy painted(&form, &Form1::firstPainted);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_COMPARE(painted.count(), 1);
        form.update();
        QTest::qWait(50);
        QCOMPARE(painted.count(), 1);
    }

    void startupWithBothHostsRefusing() {
        // Both hosts answer without a rule table; each would offer a newer version.
        TestHttpServer hostA;
        TestHttpServer hostB;
        for (TestHttpServer* host : {&hostA, &hostB}) {
            QVERIFY(host->Listen());
            host->Route("/soft/qomra/get_lm2.asp", TestResponse::Status(503, "busy"));
            host->Route("/soft/qomra/s_ver.txt", TestResponse::Ok("9.9"));
        }
        m_rig->settings.serviceHostA = hostA.BaseUrl();
        m_rig->settings.serviceHostB = hostB.BaseUrl();
        Form1 form(m_rig->session);
        form.RunStartupSequence();
        // The rig reached both hosts, and neither was asked for the version.
        QCOMPARE(hostA.RequestsFor("/soft/qomra/get_lm2.asp").size(), 1);
        QCOMPARE(hostB.RequestsFor("/soft/qomra/get_lm2.asp").size(), 1);
        QCOMPARE(hostA.RequestsFor("/soft/qomra/s_ver.txt").size() +
                     hostB.RequestsFor("/soft/qomra/s_ver.txt").size(),
                 0);
        QVERIFY(!form.isVisible());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Session().TutorialUrl, u"Text14"_qs);
        QVERIFY(form.Session().BrowserUrl.isEmpty());
        QVERIFY(!form.Session().InstallationId.isEmpty());
        QVERIFY(m_rig->prompts.shown.isEmpty());
        QVERIFY(!form.findChild<QWidget*>(u"Frame5"_qs)->isVisible());
        for (const char16_t* name : {u"Command7", u"Command2", u"Command8"})
            QVERIFY(form.findChild<QWidget*>(QString::fromUtf16(name))->isEnabled());
    }

    void windowShowsWhileTheProxyLookupHangs() {
        TestHttpServer service;
        QVERIFY(service.Listen());
        service.Route("/soft/qomra/get_lm2.asp",
                      TestResponse::Ok("qomra#0#http://help.test/#14#http://signin.test/#17#"));
        service.Route("/soft/qomra/s_ver.txt", TestResponse::Ok("0.1"));
        m_rig->settings.serviceHostA = service.BaseUrl();
        GatedProxyLookup lookup;
        HttpClient http(m_rig->settings.userAgent, lookup.Lookup(), std::chrono::milliseconds(200));
        Session session({m_rig->settings, m_rig->timing, m_rig->shutdown, http, m_rig->prompts,
                         m_rig->files, m_rig->links},
                        m_rig->session.folders);
        Form1 form(session);
        // As the program starts: the start-up exchange, then the window.
        form.RunStartupSequence();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(lookup.Answered(), 0);
        QCOMPARE(lookup.Queries().size(), 1);
        // The exchange went direct, and completely.
        QCOMPARE(service.RequestsFor("/soft/qomra/get_lm2.asp").size(), 1);
        QCOMPARE(service.RequestsFor("/soft/qomra/s_ver.txt").size(), 1);
        QCOMPARE(form.Session().TutorialUrl, u"http://help.test/"_qs);
        QCOMPARE(form.Session().BrowserUrl, u"http://signin.test/"_qs);
        QVERIFY(m_rig->prompts.shown.isEmpty());
    }

    void versionPromptComesBeforeTheWindow() {
        TestHttpServer service;
        QVERIFY(service.Listen());
        service.Route("/soft/qomra/get_lm2.asp",
                      TestResponse::Ok("qomra#0#http://help.test/#14#http://signin.test/#17#"));
        service.Route("/soft/qomra/s_ver.txt", TestResponse::Ok("2.1"));
        m_rig->settings.serviceHostA = service.BaseUrl();
        Form1 form(m_rig->session);
        QList<bool> visibleAtPrompt;
        m_rig->prompts.answers = {false};
        m_rig->prompts.onShow = [&] { visibleAtPrompt << form.isVisible(); };
        form.RunStartupSequence();
        QCOMPARE(m_rig->prompts.shown, QStringList{u"已有最新版本,请下载更新"_qs});
        QCOMPARE(visibleAtPrompt, QList<bool>{false});
        QCOMPARE(form.Session().TutorialUrl, u"http://help.test/"_qs);
        QCOMPARE(form.Session().BrowserUrl, u"http://signin.test/"_qs);
        QVERIFY(m_rig->links.opened.isEmpty()); // Cancel
    }

    void sharedSessionAndContext() {
        const SessionFields& session = m_rig->form->Session();
        QCOMPARE(session.TutorialUrl, u"Text14"_qs);
        QCOMPARE(session.PopupCount, u"1"_qs);
        QVERIFY(session.BrowserUrl.isEmpty());
        QVERIFY(session.BrowserClosed.isEmpty());
        QVERIFY(session.CapturedPageHtml.isEmpty());
        Session& context = m_rig->form->Context();
        QCOMPARE(&context.fields, &m_rig->form->Session());
        QCOMPARE(context.hosts.PrimaryServiceBase, m_rig->settings.serviceHostA + u"/soft/");
        QCOMPARE(context.hosts.SecondaryServiceBase, m_rig->settings.serviceHostB + u"/soft/");
        QCOMPARE(&context.links, static_cast<LinkOpener*>(&m_rig->links));
        QCOMPARE(&context.prompts, static_cast<Prompts*>(&m_rig->prompts));
        QCOMPARE(&context.http, &m_rig->http);
        // The hand-off works on the window's own session: a spent counter refuses at once.
        m_rig->form->Session().PopupCount = u"99"_qs;
        const HandOffResult refused =
            context.BrowserHandOff().HandOffToBrowser(u"http://x.test/"_qs);
        QCOMPARE(refused.page, QString());
        QCOMPARE(refused.end, HandOffEnd::PopupsSpent);
        QCOMPARE(m_rig->form->Session().PopupCount, u"99"_qs);
    }
};

// Supplies main() with a QApplication, which widgets require. The .moc include after it is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
