// Message boxes as the user sees them: no icon, the application's title.
#pragma once

#include "platform/Prompts.h"

#include <QPointer>
#include <QWidget>

class QtPrompts : public Prompts {
public:
    QtPrompts(QString title, QWidget* parent = nullptr);
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Inform(const QString& text) override;
    bool Confirm(const QString& text) override;

private:
    QString m_title;
    QPointer<QWidget> m_parent;
};
