#include "app/Form1.h"
#include "browserline/ProcessBrowserLink.h"
#include "desktop/Appearance.h"
#include "desktop/QtFileChooser.h"
#include "desktop/QtLinkOpener.h"
#include "desktop/QtPrompts.h"
#include "desktop/QtTranslation.h"
#include "platform/CodePage936.h"
#include "platform/HttpClient.h"
#include "platform/InterruptWatcher.h"
#include "platform/Shutdown.h"
#include "platform/Timing.h"
#include "platform/WebProfileFolder.h"
#include "session/ApplicationIdentity.h"
#include "session/Session.h"
#include "session/Settings.h"
#include "shell/SharedFiles.h"

#include <QApplication>
#include <QStandardPaths>
#include <QtGlobal>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    UseLayoutAppearance(); // the style and font the layout is tested with, on every platform
    LoadQtChineseTexts(app); // "确定", "取消" and the file dialog as the rest of the program speaks
    SetApplicationIdentity();
    const QString title = QStringLiteral("Vorlena商品类目查询");

    const Settings settings = BuildSettings();
    const Timing timing;
    Shutdown shutdown;
    const InterruptWatcher interrupts(shutdown);
    HttpClient http(settings.userAgent, HttpClient::Proxy::System);
    const QString profileFolder = UserWebProfileFolder();
    UseSharedFiles(http, settings, timing, shutdown, profileFolder);
    QtPrompts prompts(title);
    // Without the code page's converter every Chinese text would come out wrong.
    if (!MayRunWithCodePage936(CheckCodePage936Converter(), prompts))
        return 2;
    QtLinkOpener links;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QtFileChooser files(documents);
    Session session({settings, timing, shutdown, http, prompts, files, links},
                    {documents, profileFolder, BrowserProgramBesideThisProgram()});

    // A session logout quits without closing the window first.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &shutdown, &Shutdown::Request);

    Form1 form(session);
    // A termination request closes the window as its close box would.
    QObject::connect(&shutdown, &Shutdown::requested, &form, &QWidget::close, Qt::QueuedConnection);
    prompts.SetParent(&form);
    files.SetParent(&form);
    form.RunStartupSequence();
    form.show();
    return app.exec();
}
