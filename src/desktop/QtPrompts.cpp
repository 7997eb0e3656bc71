#include "desktop/QtPrompts.h"

#include <QMessageBox>

QtPrompts::QtPrompts(QString title, QWidget* parent)
    : m_title(std::move(title))
    , m_parent(parent) {}

QWidget* QtPrompts::Parent() const {
    return m_owner ? m_owner.data() : m_parent.data();
}

QObject* QtPrompts::SetOwner(QObject* window) {
    QObject* before = m_owner.data();
    m_owner = qobject_cast<QWidget*>(window);
    return before;
}

void QtPrompts::Inform(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok, Parent());
    box.exec();
}

bool QtPrompts::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    Parent());
    return box.exec() == QMessageBox::Ok;
}
