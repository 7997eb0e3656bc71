// The user's side of message boxes: OK, and OK/Cancel. Tests record them instead.
#pragma once

#include <QObject>
#include <QString>

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void Inform(const QString& text) = 0;  // OK only
    virtual bool Confirm(const QString& text) = 0; // OK and Cancel; true for OK
    // The window that the boxes belong to from now on (none: the front end's main window);
    // returns the one before. Front ends without windows have no use for it.
    virtual QObject* SetOwner(QObject* window) {
        Q_UNUSED(window);
        return nullptr;
    }
};

// Lends the boxes to one window while it asks, so that they are centred on it and raise it,
// not the main window.
class PromptOwner {
public:
    PromptOwner(Prompts& prompts, QObject* window)
        : m_prompts(prompts)
        , m_before(prompts.SetOwner(window)) {}
    ~PromptOwner() { m_prompts.SetOwner(m_before); }
    PromptOwner(const PromptOwner&) = delete;
    PromptOwner& operator=(const PromptOwner&) = delete;

private:
    Prompts& m_prompts;
    QObject* m_before;
};
