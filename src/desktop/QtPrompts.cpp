#include "desktop/QtPrompts.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

// Room a title bar takes beside its caption: the system menu's icon, the buttons at the right
// (Windows 11 draws each 46 pixels wide) and the margins.
constexpr int TitleBarRoom = 180;

// A box sized to a short text is narrower than its caption, which the title bar then cuts
// ("Vor... 查询"); a spacer below the buttons keeps it as wide as the caption needs.
void MakeRoomForTheCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + TitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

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
    MakeRoomForTheCaption(box);
    box.exec();
}

bool QtPrompts::Confirm(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    Parent());
    MakeRoomForTheCaption(box);
    return box.exec() == QMessageBox::Ok;
}
