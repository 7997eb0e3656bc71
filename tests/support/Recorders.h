// The user's side in tests: prompts answered from a script, links and files recorded.
#pragma once

#include "platform/FileChooser.h"
#include "platform/LinkOpener.h"
#include "platform/Prompts.h"
#include "session/HandOff.h"
#include "session/Resolver.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class RecordingPrompts : public Prompts {
public:
    QStringList shown;            // every text, in order
    QList<bool> answers;          // Confirm answers, taken in order; OK when the list runs out
    std::function<void()> onShow; // runs while the box would be open

    void Inform(const QString& text) override {
        shown << text;
        if (onShow)
            onShow();
    }
    bool Confirm(const QString& text) override {
        shown << text;
        if (onShow)
            onShow();
        return answers.isEmpty() ? true : answers.takeFirst();
    }
};

class RecordingLinkOpener : public LinkOpener {
public:
    QList<QUrl> opened;
    void Open(const QUrl& url) override { opened << url; }
};

class ScriptedFileChooser : public FileChooser {
public:
    QStringList next; // names the user picks, in order; an empty entry is a cancel
    QString current;
    QStringList filters;
    QString ChooseOpenFile(const QString& description, const QString& pattern) override {
        filters << description + u'|' + pattern;
        if (!next.isEmpty()) {
            const QString picked = next.takeFirst();
            if (!picked.isEmpty())
                current = picked;
        }
        return current;
    }
};

// Stands in for the hidden browser where a test is about the steps around it.
class ScriptedResolver : public Resolver {
public:
    QStringList addresses;
    std::optional<QString> result = QString();
    std::optional<QString> ResolveThroughBrowser(const QString& address) override {
        addresses << address;
        return result;
    }
};

class RecordingHandOff : public HandOff {
public:
    QStringList addresses;
    QString result;
    HandOffEnd end = HandOffEnd::Closed; // how each hand-off ends
    HandOffResult HandOffToBrowser(const QString& address) override {
        addresses << address;
        return {result, end};
    }
};
