// Message boxes as the user sees them: no icon, the application's title.
#pragma once

#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

class QtPrompts : public Prompts {
public:
    QtPrompts(QString title, QWidget* parent = nullptr);
    // The main window: boxes belong to it unless another window owns them for a while.
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Inform(const QString& text) override;
    bool Confirm(const QString& text) override;
    QObject* SetOwner(QObject* window) override;

private:
    QWidget* Parent() const;

    QString m_title;
    QPointer<QWidget> m_parent;
    QPointer<QWidget> m_owner;
};
