#include "desktop/QtFileChooser.h"

#include <QFileDialog>

QtFileChooser::QtFileChooser(QString firstFolder, QWidget* parent)
    : m_firstFolder(std::move(firstFolder))
    , m_parent(parent) {}

QString QtFileChooser::ChooseOpenFile(const QString& filterDescription, const QString& pattern) {
    // Qt reads the patterns from the parentheses; a description that already shows them is
    // the whole filter.
    const QString shown = u'(' + pattern + u')';
    const QString filter =
        filterDescription.endsWith(shown) ? filterDescription : filterDescription + u' ' + shown;
    // Not the working folder, which a desktop start makes the home folder or the program's
    // own: the lists are where the user keeps documents, and the next one beside the last.
    const QString start = m_fileName.isEmpty() ? m_firstFolder : m_fileName;
    // The caption in the users' language, as their system's own dialog has it.
    const QString chosen =
        QFileDialog::getOpenFileName(m_parent, QStringLiteral("打开"), start, filter);
    if (!chosen.isEmpty())
        m_fileName = chosen;
    return m_fileName;
}
