#include "browser/Form4.h"

#include "browser/CapturePageText.h"
#include "platform/OpenLink.h"
#include "platform/Text.h"
#include "platform/Wait.h"
#include "platform/WebAddress.h"
#include "web/SilentWebPage.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <utility>

namespace {

const QString Placeholder = QStringLiteral("输入网址");

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

Form4::Form4(SessionFields& session, const Settings& settings, Prompts& prompts, LinkOpener& links,
             QWebEngineProfile* profile, Shutdown& shutdown, Timing timing, QWidget* parent)
    : QWidget(parent)
    , m_session(session)
    , m_settings(settings)
    , m_prompts(prompts)
    , m_links(links)
    , m_profile(profile)
    , m_shutdown(shutdown)
    , m_timing(timing) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("登录帐号"));
    // A window of its own, with every button of the title bar but maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildControls();
    resize(1100, 750);

    connect(m_webBrowser1, &QWebEngineView::loadStarted, this,
            [this] { m_documentComplete = false; });
    connect(m_webBrowser1, &QWebEngineView::loadFinished, this, [this](bool) {
        m_documentComplete = true;
        m_command2->setEnabled(true);
    });
    connect(m_command2, &QPushButton::clicked, this, &Form4::OnCommand2Click);
    connect(m_command7, &QPushButton::clicked, this, &Form4::OnCommand7Click);
    connect(m_text3, &QLineEdit::returnPressed, m_command7, &QPushButton::click);
    connect(m_command3, &QPushButton::clicked, this,
            [this] { m_webBrowser1->triggerPageAction(QWebEnginePage::Reload); });
    connect(m_command4, &QPushButton::clicked, this,
            [this] { m_webBrowser1->triggerPageAction(QWebEnginePage::Stop); });
    // At either end of the history these do nothing.
    connect(m_command5, &QPushButton::clicked, this,
            [this] { m_webBrowser1->triggerPageAction(QWebEnginePage::Back); });
    connect(m_command6, &QPushButton::clicked, this,
            [this] { m_webBrowser1->triggerPageAction(QWebEnginePage::Forward); });
    connect(m_command8, &QPushButton::clicked, this, [this] {
        m_session.PopupCount = QStringLiteral("100");
        Q_EMIT popupCountSet();
    });
    connect(m_command9, &QPushButton::clicked, this,
            [this] { OpenLink(m_links, m_session.TutorialUrl); });

    // A page that hangs never answers the capture: the closing goes on without it.
    m_captureLimit.setSingleShot(true);
    m_captureLimit.setTimerType(Qt::PreciseTimer);
    connect(&m_captureLimit, &QTimer::timeout, this,
            [this] { FinishClosing(m_closingRound, QString()); });
    connect(&m_shutdown, &Shutdown::requested, this,
            [this] { FinishClosing(m_closingRound, QString()); });
}

Form4::~Form4() = default;

void Form4::BuildControls() {
    m_label4 =
        new QLabel(QStringLiteral("采集Vorlena信息，Vorlena网站要求登录帐号验证。请登录Vorlena"
                                  "帐号或验证码，输入后待网页完成后保存退出。"),
                   this);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setWordWrap(true);
    m_command9 = MakeButton(this, QStringLiteral("Command9"), QStringLiteral("不能登录解决方法"));
    m_command8 = MakeButton(this, QStringLiteral("Command8"), QStringLiteral("不再弹窗"));
    m_command5 = MakeButton(this, QStringLiteral("Command5"), QStringLiteral("网页后退"));
    m_command6 = MakeButton(this, QStringLiteral("Command6"), QStringLiteral("网页前进"));
    m_command3 = MakeButton(this, QStringLiteral("Command3"), QStringLiteral("刷新网页"));
    m_command4 = MakeButton(this, QStringLiteral("Command4"), QStringLiteral("网页停止"));
    m_text3 = new QLineEdit(Placeholder, this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->installEventFilter(this);
    m_command7 = MakeButton(this, QStringLiteral("Command7"), QStringLiteral("打开网址"));
    m_command2 = MakeButton(this, QStringLiteral("Command2"), QStringLiteral("保存并退出"));
    m_command2->setEnabled(false);

    m_webBrowser1 = new QWebEngineView(this);
    m_webBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    m_webBrowser1->setPage(new SilentWebPage(m_profile, m_webBrowser1));

    auto* row = new QHBoxLayout;
    row->addWidget(m_label4, 1);
    for (QWidget* control : {static_cast<QWidget*>(m_command9), static_cast<QWidget*>(m_command8),
                             static_cast<QWidget*>(m_command5), static_cast<QWidget*>(m_command6),
                             static_cast<QWidget*>(m_command3), static_cast<QWidget*>(m_command4)})
        row->addWidget(control);
    m_text3->setMinimumWidth(180);
    row->addWidget(m_text3);
    row->addWidget(m_command7);
    row->addWidget(m_command2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(row);
    layout->addWidget(m_webBrowser1, 1);
}

bool Form4::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_text3 && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A drag that selected part of the text keeps that selection.
        if (mouse->button() == Qt::LeftButton && !m_text3->hasSelectedText())
            m_text3->selectAll();
    }
    return QWidget::eventFilter(watched, event);
}

void Form4::Open() {
    // The capture belongs to the closing under way, and this opening starts afresh once it is
    // over: no wait here, so that whatever the engine still has to do for the closing gets done.
    if (m_closing) {
        m_openWhenClosed = true;
        return;
    }
    if (m_loaded) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        return;
    }
    m_loaded = true;
    Load();
    if (m_loaded && !m_closing) // not closed while the warning was up
        show();
}

void Form4::Load() {
    m_command2->setEnabled(false);
    m_text3->setText(Placeholder);
    m_documentComplete = false;

    // A fresh page, as the window had at its first loading: no history, no old document.
    const QPointer<QWebEnginePage> old = m_webBrowser1->page();
    auto* page = new SilentWebPage(m_profile, m_webBrowser1);
    // A link or script that wants a window of its own opens here instead, if it is a web
    // address: a page must not open a local file this way.
    connect(page, &QWebEnginePage::newWindowRequested, page,
            [page](QWebEngineNewWindowRequest& request) {
                if (IsWebAddress(request.requestedUrl()))
                    page->load(request.requestedUrl());
            });
    m_webBrowser1->setPage(page); // deletes the old page, a child of the view
    delete old.data();

    const QString address = m_session.BrowserUrl;
    Navigate(text::IsBlank(address) ? m_settings.loginPageUrl : address);

    if (const std::optional<qint64> count = text::ParsePlainWholeNumber(m_session.PopupCount)) {
        const qint64 raised = *count + 1;
        m_session.PopupCount = QString::number(raised);
        Q_EMIT loaded();
        if (raised >= 100) {
            const PromptOwner owner(m_prompts, this);
            m_prompts.Inform(QStringLiteral("弹窗无效，你要退出软件，重新拨号，换IP，再来"));
        }
    }
}

void Form4::Navigate(const QString& address) {
    // Like a browser's address bar the view ignores surrounding blanks and adds a missing
    // scheme. Only web addresses load: a text from the service (or typed) must not open a
    // local file or run a script on the page shown.
    const QUrl url = QUrl::fromUserInput(address);
    if (IsWebAddress(url))
        m_webBrowser1->load(url);
}

void Form4::OnCommand2Click() {
    if (!m_documentComplete) {
        const PromptOwner owner(m_prompts, this);
        if (!m_prompts.Confirm(QStringLiteral("网页打开未全部完成，是否强制停止并退出？")))
            return;
    }
    if (m_loaded && !m_closing)
        BeginClosing(m_timing.capture);
}

void Form4::OnCommand7Click() {
    const QString address = m_text3->text();
    if (address == Placeholder) {
        if (!text::IsBlank(m_session.BrowserUrl))
            Navigate(m_session.BrowserUrl);
        return;
    }
    if (text::Left(address, 4).toLower() != u"http") {
        const PromptOwner owner(m_prompts, this);
        m_prompts.Inform(QStringLiteral("输入的网址，要http开头"));
        m_text3->setFocus();
        return;
    }
    Navigate(address);
}

void Form4::closeEvent(QCloseEvent* event) {
    if (!m_loaded) {
        event->accept();
        return;
    }
    if (event->spontaneous()) {
        // The close box: the window is hidden only by the closing steps, so a second click
        // while the page is captured, or a hand-off that comes meanwhile, still finds it.
        event->ignore();
        if (!m_closing)
            BeginClosing(m_timing.capture);
        return;
    }
    // Closed from code, as when the application quits and closes every window: done before
    // this returns, within the quit's share of the limits, so that the quit goes on.
    const QPointer<Form4> alive(this);
    CloseWithin(m_timing.quitCapture);
    event->setAccepted(!alive || !m_loaded);
}

void Form4::Close(std::chrono::milliseconds limit) {
    if (!m_loaded)
        return;
    if (!m_closing) {
        BeginClosing(limit);
        return;
    }
    // A closing under way keeps its capture, within the shorter limit.
    if (m_captureLimit.isActive() && m_captureLimit.remainingTime() > limit.count())
        m_captureLimit.start(limit);
}

void Form4::CloseWithin(std::chrono::milliseconds limit) {
    if (!m_loaded)
        return;
    if (!m_closing)
        BeginClosing(limit);
    const quint64 round = m_closingRound;
    const QPointer<Form4> alive(this);
    WaitWhileClosing(QDeadlineTimer(limit));
    if (alive)
        FinishClosing(round, QString()); // given up, unless it has finished meanwhile
}

void Form4::BeginClosing(std::chrono::milliseconds limit) {
    m_closing = true;
    const quint64 round = ++m_closingRound;
    m_session.BrowserClosed = QStringLiteral("ieok");
    m_webBrowser1->triggerPageAction(QWebEnginePage::Stop);
    if (m_shutdown.IsRequested()) {
        FinishClosing(round, QString());
        return;
    }
    m_captureLimit.start(limit);
    // The script runs asynchronously; other handlers run while it does.
    RequestPageText(m_webBrowser1->page(), &m_answers,
                    [this, round](const QString& captured) { FinishClosing(round, captured); });
}

void Form4::FinishClosing(quint64 round, const QString& captured) {
    if (!m_closing || round != m_closingRound)
        return;
    m_captureLimit.stop();
    m_session.CapturedPageHtml = captured;
    m_closing = false;
    m_loaded = false;
    hide();
    const QPointer<Form4> alive(this);
    Q_EMIT closed();
    if (alive && std::exchange(m_openWhenClosed, false) && !m_shutdown.IsRequested())
        Open();
}

bool Form4::WaitWhileClosing(QDeadlineTimer deadline) {
    Wait wait(m_shutdown);
    wait.WakeOn(this, &Form4::closed);
    const QPointer<Form4> alive(this);
    return wait.Until([&] { return !alive || !m_closing; }, deadline) == WaitOutcome::Done && alive;
}
