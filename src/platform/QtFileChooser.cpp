/*
 * Cancelling the dialog keeps and returns the earlier choice, so a non-empty result does not prove
 * that the user picked anything this time.
 */
#include "platform/QtFileChooser.h"

#include <QFileDialog>

QtFileChooser::QtFileChooser(QWidget* parent)
    : m_parent(parent) {}

QString QtFileChooser::ChooseOpenFile(const QString& filterDescription, const QString& pattern) {
    const QString filter = filterDescription + u" (" + pattern + u')';
    const QString chosen = QFileDialog::getOpenFileName(m_parent, QString(), m_fileName, filter);
    if (!chosen.isEmpty())
        m_fileName = chosen;
    return m_fileName;
}
