// The user's side of message boxes: OK, and OK/Cancel. Tests record them instead.
#pragma once

#include <QString>

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void Inform(const QString& text) = 0;  // OK only
    virtual bool Confirm(const QString& text) = 0; // OK and Cancel; true for OK
};
