// The native open-file dialog, remembering the last chosen name.
#pragma once

#include "platform/FileChooser.h"

#include <QPointer>
#include <QWidget>

class QtFileChooser : public FileChooser {
public:
    // `firstFolder`: where the dialog opens until a file has been chosen (the user's
    // documents folder); after that it opens on the file chosen last.
    explicit QtFileChooser(QString firstFolder, QWidget* parent = nullptr);
    void SetParent(QWidget* parent) { m_parent = parent; }
    QString ChooseOpenFile(const QString& filterDescription, const QString& pattern) override;

private:
    QString m_firstFolder;
    QPointer<QWidget> m_parent;
    QString m_fileName;
};
