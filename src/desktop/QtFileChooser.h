// The native open-file dialog, remembering the last chosen name.
#pragma once

#include "platform/FileChooser.h"

#include <QPointer>
#include <QWidget>

class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget* parent = nullptr);
    void SetParent(QWidget* parent) { m_parent = parent; }
    QString ChooseOpenFile(const QString& filterDescription, const QString& pattern) override;

private:
    QPointer<QWidget> m_parent;
    QString m_fileName;
};
