// The main window on a test rig's session, and its controls by name.
#pragma once

#include "app/Form1.h"
#include "support/TestHttpServer.h"
#include "support/TestRig.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

struct WindowRig : TestRig {
    std::unique_ptr<Form1> form;

    explicit WindowRig(Settings s = TestSettings(), Timing t = ShortTiming())
        : TestRig(std::move(s), t) {}

    // A new window on the session as it stands now (a test may change its folders first), in
    // place of the one before; `browser`, when given, stands for the browser program.
    Form1& Open(BrowserLink* browser = nullptr) {
        form.reset();
        form = std::make_unique<Form1>(session, browser);
        return *form;
    }
    // Shows the window; false: it was never exposed.
    bool Show() {
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
    // A new window, idle as after the start-up exchange, and shown.
    bool OpenIdle() {
        Open().LeaveBusyState();
        return Show();
    }

    template <typename W = QWidget> W* Control(const char16_t* name) const {
        return form->findChild<W*>(QString::fromUtf16(name));
    }
    template <typename W = QWidget> W* Control(const char* name) const {
        return form->findChild<W*>(QString::fromLatin1(name));
    }
    QString Text(const char16_t* label) const { return Control<QLabel>(label)->text(); }
    void Type(const char16_t* box, const QString& text) const {
        Control<QLineEdit>(box)->setText(text);
    }
    void Click(const char16_t* name) const { QTest::mouseClick(Control(name), Qt::LeftButton); }
    // The single query of `address`, as the user starts it.
    void Query(const QString& address) const {
        Type(u"Text2", address);
        Click(u"Command7");
    }
    // Every command can be started again and the busy panel is gone.
    bool IsIdle() const {
        return Control(u"Command7")->isEnabled() && Control(u"Command2")->isEnabled() &&
               Control(u"Command8")->isEnabled() && !Control(u"Frame5")->isVisible();
    }
    // The same, saying which part is not.
    void VerifyIdle() const {
        QVERIFY(Control(u"Command7")->isEnabled());
        QVERIFY(Control(u"Command2")->isEnabled());
        QVERIFY(Control(u"Command8")->isEnabled());
        QVERIFY(!Control(u"Frame5")->isVisible());
    }
};

// A service host and a marketplace on loopback ports, for a window whose settings point at them.
struct LoopbackHosts {
    TestHttpServer service;
    TestHttpServer market;

    bool Listen() { return service.Listen() && market.Listen(); }
    // Service host A and market domain A here; the offers are under the market's
    // /market-a.vorlena.test/offer/.
    Settings WindowSettings() const {
        Settings settings = TestSettings(service.BaseUrl());
        settings.marketDomainA = market.HostAndPort(); // the URL list takes only its host
        return settings;
    }
    QString Offer(const QString& id) const {
        return market.BaseUrl() + u"/market-a.vorlena.test/offer/" + id + u".html";
    }
};

// A command-line program started beside the window: its data, settings and caches under `home`
// (data/, config/, cache/), no proxy and no display.
inline QProcessEnvironment BesideTheWindow(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + u"/data");
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + u"/config");
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + u"/cache");
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    environment.remove(QStringLiteral("DISPLAY"));
    return environment;
}
