#include "desktop/QtFileChooser.h"

#include <QFileDialog>

QtFileChooser::QtFileChooser(QWidget* parent)
    : m_parent(parent) {}

QString QtFileChooser::ChooseOpenFile(const QString& filterDescription, const QString& pattern) {
    // Qt reads the patterns from the parentheses; a description that already shows them is
    // the whole filter.
    const QString shown = u'(' + pattern + u')';
    const QString filter =
        filterDescription.endsWith(shown) ? filterDescription : filterDescription + u' ' + shown;
    // The caption in the users' language, as their system's own dialog has it.
    const QString chosen =
        QFileDialog::getOpenFileName(m_parent, QStringLiteral("打开"), m_fileName, filter);
    if (!chosen.isEmpty())
        m_fileName = chosen;
    return m_fileName;
}
