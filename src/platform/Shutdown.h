// Tells every wait that the program is ending, so running commands unwind at once.
#pragma once

#include <QObject>

class Shutdown : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool IsRequested() const { return m_requested; }
    void Request();

Q_SIGNALS:
    void requested();

private:
    bool m_requested = false;
};
