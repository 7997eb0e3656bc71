#include "desktop/QtPrompts.h"

#include <QMessageBox>

QtPrompts::QtPrompts(QString title, QWidget* parent)
    : m_title(std::move(title))
    , m_parent(parent) {}

void QtPrompts::Inform(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtPrompts::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    m_parent);
    return box.exec() == QMessageBox::Ok;
}
