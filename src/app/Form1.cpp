#include "app/Form1.h"

#include "app/ResultLine.h"
#include "app/WindowWorkbook.h"
#include "batch/BatchRun.h"
#include "batch/RerunList.h"
#include "batch/UrlListImport.h"
#include "lookup/SingleQuery.h"
#include "platform/OpenLink.h"
#include "platform/Text.h"
#include "report/WrongCategoryReport.h"
#include "shell/Startup.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>

#include <cstdio>

namespace {

using namespace std::chrono_literals;

// After its window has closed, the browser program's own end; the quit takes 2 s at most.
constexpr auto kBrowserProgramEnd = 500ms;

BrowserProgramLine::Setup BrowserSetup(const Session& session, BrowserLink* link) {
    BrowserProgramLine::Setup setup;
    setup.program = session.folders.browserProgram;
    setup.profileFolder = session.folders.webProfile;
    setup.link = link;
    return setup;
}

void SayOnStandardError(const QString& problem, const QString&) {
    std::fprintf(stderr, "vorlena: %s\n", problem.toUtf8().constData());
}

// A batch whose workbook could be written neither in the documents folder nor in the
// temporary folder.
const char16_t kWorkbookNotWritten[] =
    u"查询结果未能保存：文档文件夹和临时文件夹都无法写入Excel文件。";

// Positions are kept in twips, as the window was laid out; Qt scales pixels for high dpi.
constexpr double TwipsPerPixel = 15.0;

int Pixels(int twips) {
    return qRound(twips / TwipsPerPixel);
}

template <typename W>
W* Place(W* widget, const QString& name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
    return widget;
}

QFrame* MakeFrame(QWidget* parent, const QString& name, int left, int top, int width, int height) {
    return Place(new QFrame(parent), name, left, top, width, height);
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, int height) {
    auto* label = Place(new QLabel(caption, parent), name, left, top, width, height);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText); // page texts must never be read as markup
    return label;
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int left,
                        int top, int width, int height) {
    return Place(new QPushButton(caption, parent), name, left, top, width, height);
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& name, const QString& text, int left, int top,
                       int width, int height) {
    return Place(new QLineEdit(text, parent), name, left, top, width, height);
}

// Id selectors only: message boxes and dialogs parented to the window keep their own look.
QString StyleSheet() {
    return QStringLiteral(
        "#Frame1, #Frame2, #Frame3, #Frame4, #Frame5,"
        "#Label1, #Label2, #Label3, #Label4, #Label5,"
        "#Option1, #Option2 { background-color: rgb(255, 192, 192); }"
        // The etched rim of a captionless frame: grey outside, near-white inside.
        "#Frame1, #Frame2, #Frame3, #Frame4, #Frame5 { border: 2px groove rgb(160, 160, 160); }"
        "#Label1, #Label4, #Label5 { color: rgb(0, 0, 255); }"
        "#Label2, #Label3 { color: rgb(0, 0, 192); }"
        "#Command2, #Command3, #Command4, #Command6, #Command7, #Command8 {"
        "  background-color: rgb(255, 128, 128); color: black;"
        "  border: 2px outset rgb(200, 200, 200); }"
        "#Command4 { background-color: rgb(255, 128, 0); }"
        "#Command2:pressed, #Command3:pressed, #Command4:pressed, #Command6:pressed,"
        "#Command7:pressed, #Command8:pressed { border-style: inset; }"
        "#Command2:disabled, #Command7:disabled, #Command8:disabled {"
        "  color: rgb(128, 128, 128); }");
}

} // namespace

Form1::Form1(::Session& session, BrowserLink* browserLink, QWidget* parent)
    : QWidget(parent)
    , m_run(session)
    , m_browser(BrowserSetup(session, browserLink), session.settings, session.Limits(),
                session.http, session.shutdown, session.fields, SayOnStandardError)
    , m_outages(session.settings, session.prompts) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vorlena商品类目查询"));
    resize(Pixels(11595), Pixels(3810));
    m_run.UseBrowser(m_browser.BrowserHandOffs(), m_browser.BrowserResolver());
    BuildControls();
    setStyleSheet(StyleSheet());
    setAcceptDrops(true); // a URL list dropped on the window starts the batch query

    m_text2->installEventFilter(this);
    m_text1->installEventFilter(this);
    m_label5->installEventFilter(this);

    connect(m_text2, &QLineEdit::returnPressed, this, [this] {
        if (m_command7->isEnabled())
            m_command7->click();
    });
    connect(m_command7, &QPushButton::clicked, this, &Form1::OnCommand7Click);
    connect(m_command2, &QPushButton::clicked, this, &Form1::OnCommand2Click);
    connect(m_command8, &QPushButton::clicked, this, &Form1::OnCommand8Click);
    connect(m_command4, &QPushButton::clicked, this, &Form1::OnCommand4Click);
    connect(m_command3, &QPushButton::clicked, this,
            [this] { OpenLink(m_run.links, m_run.settings.companionToolPageUrl); });
    connect(m_command6, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Form1::StopBatch);
    // An installation without the browser component: a page that needs it says so once a run,
    // then every need is declined.
    m_browser.Client().SetTellNotInstalled(
        [this] { m_run.prompts.Inform(QString::fromUtf16(kBrowserNotInstalled)); });
}

Form1::~Form1() {
    m_run.DropBrowser();
}

void Form1::BuildControls() {
    QFrame* frame3 = MakeFrame(this, QStringLiteral("Frame3"), 120, 120, 8775, 2775);
    m_text2 = MakeTextBox(frame3, QStringLiteral("Text2"), QStringLiteral("输入Vorlena商品网址"),
                          120, 240, 5175, 375);
    m_command7 = MakeButton(frame3, QStringLiteral("Command7"), QStringLiteral("查询类目"), 5520,
                            240, 975, 375);
    m_command2 = MakeButton(frame3, QStringLiteral("Command2"), QStringLiteral("批量查询"), 6720,
                            240, 975, 375);
    m_label5 =
        MakeLabel(frame3, QStringLiteral("Label5"), QStringLiteral("教程"), 8040, 360, 375, 255);
    m_label5->setCursor(Qt::PointingHandCursor);

    QFrame* frame1 = MakeFrame(frame3, QStringLiteral("Frame1"), 120, 720, 8535, 1935);
    const auto selectable = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    m_label2 = MakeLabel(frame1, QStringLiteral("Label2"), QStringLiteral("商品名称："), 360, 360,
                         8055, 375);
    m_label2->setTextInteractionFlags(selectable);
    m_label3 = MakeLabel(frame1, QStringLiteral("Label3"), QStringLiteral("商品类目："), 360, 960,
                         8055, 615);
    m_label3->setTextInteractionFlags(selectable);
    // Made after the result lines so that it lies over them.
    m_frame5 = MakeFrame(frame1, QStringLiteral("Frame5"), 1440, 360, 5535, 975);
    m_frame5->raise();
    m_label4 = MakeLabel(m_frame5, QStringLiteral("Label4"), QStringLiteral("正在查询。。。"), 360,
                         360, 4215, 375);

    QFrame* frame4 = MakeFrame(this, QStringLiteral("Frame4"), 120, 3000, 8775, 735);
    m_text1 = MakeTextBox(frame4, QStringLiteral("Text1"), QStringLiteral("输入查询有误的网址"),
                          240, 240, 2175, 375);
    m_option1 = Place(new QRadioButton(QStringLiteral("没有类目"), frame4),
                      QStringLiteral("Option1"), 2520, 240, 1215, 375);
    Place(new QRadioButton(QStringLiteral("类目有误"), frame4), QStringLiteral("Option2"), 3840,
          240, 1095, 375)
        ->setChecked(true);
    m_command8 = MakeButton(frame4, QStringLiteral("Command8"), QStringLiteral("提交错误类目"),
                            5040, 240, 1575, 375);
    // Two lines in a box one line high: the line pitch is fixed so that both fit, as they did
    // with the small bitmap font the layout was made for.
    QLabel* label1 = MakeLabel(frame4, QStringLiteral("Label1"), QString(), 6840, 240, 1455, 375);
    label1->setTextFormat(Qt::RichText);
    label1->setContentsMargins(0, 1, 0, 0);
    label1->setText(QStringLiteral("<div style=\"line-height: %1px; "
                                   "-qt-line-height-type: fixed\">%2</div>")
                        .arg(label1->height() / 2)
                        .arg(QStringLiteral("不输网址即为提交当前查询的网址")));

    QFrame* frame2 = MakeFrame(this, QStringLiteral("Frame2"), 9000, 120, 2535, 3615);
    m_command4 = MakeButton(frame2, QStringLiteral("Command4"), QStringLiteral("登录Vorlena"), 240,
                            240, 1935, 495);
    m_command3 = MakeButton(frame2, QStringLiteral("Command3"),
                            QStringLiteral("复制Kestal商品软件"), 240, 1120, 1935, 495);
    m_command6 = MakeButton(frame2, QStringLiteral("Command6"), QStringLiteral("退出软件"), 240,
                            2880, 1935, 495);
}

void Form1::RunStartupSequence() {
    const StartupRuleTable startup = RunStartupExchange(m_run);
    if (!m_run.shutdown.IsRequested()) {
        m_outages.NoteService(startup.answered);
        m_outages.Tell();
    }
    LeaveBusyState();
    SetUpBrowserEmulation();
}

void Form1::EnterBusyState(const QString& text) {
    // A disabled button passes the focus on to the report box, hint selected: what the user
    // types next belongs in the address box.
    if (const QWidget* focused = focusWidget();
        focused == m_command7 || focused == m_command2 || focused == m_command8)
        m_text2->setFocus();
    m_command7->setEnabled(false);
    m_command2->setEnabled(false);
    m_command8->setEnabled(false);
    m_frame5->show();
    m_label4->setText(text);
}

void Form1::LeaveBusyState() {
    m_command7->setEnabled(true);
    m_command2->setEnabled(true);
    m_command8->setEnabled(true);
    m_frame5->hide();
}

bool Form1::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        Q_EMIT firstPainted();
    }
    return QWidget::event(event);
}

void Form1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The hint is there to be replaced: what the user types or pastes first takes its place.
    m_text2->setFocus();
    m_text2->selectAll();
}

void Form1::closeEvent(QCloseEvent* event) {
    Q_EMIT closing();
    // Closing the browser window captures its page and ends a hand-off waiting for it; then
    // the browser program goes too.
    m_browser.Close(kBrowserProgramEnd);
    // Waits that a running command is in return at once, so it unwinds before the end.
    m_run.shutdown.Request();
    event->accept();
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A URL list dropped on an address box is a drop on the window, not text for the box.
    const bool drag = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                      event->type() == QEvent::Drop;
    if (drag && (watched == m_text2 || watched == m_text1)) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (AcceptableDrop(drop->mimeData())) {
            if (event->type() == QEvent::Drop)
                dropEvent(drop);
            else
                drop->acceptProposedAction();
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        const bool click = mouse->button() == Qt::LeftButton &&
                           widget->rect().contains(mouse->position().toPoint());
        if (click && (watched == m_text2 || watched == m_text1))
            static_cast<QLineEdit*>(watched)->clear(); // undoable, so a slip loses nothing
        else if (click && watched == m_label5)
            OpenLink(m_run.links, m_run.fields.TutorialUrl);
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::OnCommand7Click() {
    // The address that passed the checks is the one queried, whatever happens to the box;
    // blanks that a paste brings along are no part of it.
    const QString address = text::TrimBlanks(m_text2->text());
    if (const auto message = CheckSingleQueryInput(address)) {
        m_run.prompts.Inform(*message);
        m_text2->setFocus();
        return;
    }
    m_text2->setFocus();
    EnterBusyState(QStringLiteral("正在查询......"));
    const SingleQueryResult result = RunSingleQuery(m_run, address);
    if (!m_run.shutdown.IsRequested()) {
        ShowResultLine(*m_label2, result.nameLine);
        ShowResultLine(*m_label3, result.categoryLine);
        m_outages.NoteService(result.serviceAnswered);
        m_outages.NotePage(address, result.page);
        m_outages.Tell();
    }
    LeaveBusyState();
    if (!m_run.shutdown.IsRequested())
        m_text2->setFocus(); // a hand-off's browser window may have taken it meanwhile
}

void Form1::OnCommand2Click() {
    const std::optional<QString> file = ChooseUrlListFile(m_run.files);
    if (!file)
        return;
    RunBatchQuery(*file, ListSource::Dialog);
}

void Form1::RunBatchQuery(const QString& file, ListSource source) {
    EnterBusyState(QStringLiteral("正在查询......"));
    // A large file takes seconds to read: the window goes on meanwhile.
    const std::optional<UrlListFile> read =
        ReadOfferUrlsAside(file, m_run.settings, m_run.shutdown);
    if (!read) {
        LeaveBusyState();
        return;
    }
    if (read->capped)
        m_run.prompts.Inform(UrlListCapMessage());
    if (read->outcome != UrlListFile::Outcome::Read || read->list.Count() == 0) {
        // The dialog's list fails silently; a drop that came to nothing is said.
        if (source == ListSource::Drop)
            m_run.prompts.Inform(DroppedUrlListProblem(file, *read));
        LeaveBusyState();
        return;
    }
    const BatchUrlList& list = read->list;
    WindowWorkbook sheet(m_run.folders.documents, m_run.links, m_run.shutdown);
    // The run tells the window each address as it ends: outages are said as they come.
    class Listener : public BatchListener {
    public:
        Listener(Form1& form, WindowWorkbook& sheet)
            : m_form(form)
            , m_sheet(sheet) {}
        void Progress(const QString& text) override { m_form.m_label4->setText(text); }
        void ServiceAnswered(bool answered) override {
            m_form.m_outages.NoteService(answered);
            m_form.m_outages.Tell();
        }
        void AddressEnds(const BatchAddressOutcome& outcome) override {
            if (m_form.m_run.shutdown.IsRequested())
                return;
            m_sheet.AddressDone();
            m_form.m_outages.NotePage(outcome.address, outcome.page);
            m_form.m_outages.Tell();
        }
        bool StopRequested() override { return m_form.m_batchStop; }

    private:
        Form1& m_form;
        WindowWorkbook& m_sheet;
    } listener(*this, sheet);
    m_batchRunning = true;
    m_batchStop = false;
    const BatchRunSummary summary = RunBatch(m_run, list, sheet, listener);
    m_batchRunning = false;
    // Beside the workbook, the addresses left undone, as a URL list for the next run.
    if (!sheet.WrittenPath().isEmpty() && !summary.undone.isEmpty()) {
        QStringList undone;
        for (const BatchUndone& each : summary.undone)
            undone << each.address;
        WriteRerunList(sheet.WrittenPath(), undone);
    }
    // Without a workbook nothing would open and nothing would say why; a run stopped before
    // its first address has nothing to write.
    const bool nothingDone = summary.cutShort && summary.completed == 0;
    if (sheet.WrittenPath().isEmpty() && !m_run.shutdown.IsRequested() && !nothingDone)
        m_run.prompts.Inform(QString::fromUtf16(kWorkbookNotWritten));
    LeaveBusyState();
}

void Form1::StopBatch() {
    if (m_batchRunning)
        m_batchStop = true;
}

std::optional<QString> Form1::AcceptableDrop(const QMimeData* mime) const {
    // While a command runs, a drop is refused as a click on the disabled button would be.
    if (!m_command2->isEnabled() || !mime || !mime->hasUrls() || mime->urls().size() != 1)
        return std::nullopt;
    const QUrl url = mime->urls().constFirst();
    if (!url.isLocalFile() || !IsUrlListFileName(url.toLocalFile()))
        return std::nullopt;
    return url.toLocalFile();
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptableDrop(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event) {
    const std::optional<QString> file = AcceptableDrop(event->mimeData());
    if (!file) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The batch starts once the drop has returned: the drag's source waits for it, and a
    // file manager must not hang for the length of a batch.
    QTimer::singleShot(0, this, [this, path = *file] {
        if (m_command2->isEnabled())
            RunBatchQuery(path, ListSource::Drop);
    });
}

void Form1::OnCommand8Click() {
    const QString address =
        ChooseReportAddress(text::TrimBlanks(m_text1->text()), text::TrimBlanks(m_text2->text()));
    if (const auto message = CheckReportAddress(address)) {
        RejectReportAddress(*message);
        return;
    }
    EnterBusyState(QStringLiteral("正在提交......"));
    if (const auto message = CheckReportOfferId(address)) {
        RejectReportAddress(*message);
        LeaveBusyState();
        return;
    }
    const QString kind = ReportKind(m_option1->isChecked());
    const ReportOutcome outcome = RunWrongCategoryReport(m_run, address, kind);
    if (!m_run.shutdown.IsRequested()) {
        m_outages.NoteService(outcome.serviceAnswered);
        m_outages.NotePage(address, outcome.page);
        m_outages.Tell();
        m_run.prompts.Inform(outcome.message);
    }
    LeaveBusyState();
}

void Form1::RejectReportAddress(const QString& message) {
    m_run.prompts.Inform(message);
    m_text1->clear();
    m_text1->setFocus();
}

void Form1::OnCommand4Click() {
    // The user asked for the window: each click is told why none comes, whatever a page
    // needing the browser was told before.
    if (!m_browser.Client().IsInstalled()) {
        m_run.prompts.Inform(QString::fromUtf16(kBrowserNotInstalled));
        return;
    }
    m_browser.Window().ShowBrowserWindow();
}
