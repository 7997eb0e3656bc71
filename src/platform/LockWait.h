// Taking a lock file that the program's processes share, in a wait that ends at its limit
// whatever stands at the lock's place, at once when the program is asked to end, and without
// a wait at all for a lock that no process could take.
#pragma once

#include "platform/Shutdown.h"

#include <QHash>
#include <QString>

#include <chrono>

class QLockFile;

struct LockResult {
    enum class Outcome {
        Taken,
        Held,         // another process held it to the limit
        Unusable,     // no process can take it there (something else at its place, a
                      // folder that takes no file, a crash's lock that cannot be removed)
        ShuttingDown, // the program is ending: the wait ended at once
    };
    Outcome outcome = Outcome::Taken;
    QString problem; // why it was not taken, in English for a message; empty when taken
    bool Taken() const { return outcome == Outcome::Taken; }
};

class LockWait {
public:
    explicit LockWait(Shutdown& shutdown);
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Takes `lock` within `limit`; other handlers run meanwhile, as in every wait. A lock file that
    // a crash left empty or cut short owns nothing and is removed. A lock found Unusable is not
    // tried again by this object, one attempt a run, but for a lock file that could not be made for
    // another reason than the folder's rights (a full disk).
    LockResult Take(QLockFile& lock, std::chrono::milliseconds limit);

private:
    Shutdown& m_shutdown;
    QHash<QString, QString> m_unusable; // lock path -> why
};
