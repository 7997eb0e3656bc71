// What the stand-ins' HTTP server allows one client: its deadlines and caps.
#pragma once

#include <QtGlobal>

#include <chrono>

// What one server allows its clients; the defaults are the stand-ins' own, tests shorten them.
struct LoopbackHttpLimits {
    // A connection must deliver a whole request (its head and the body the head announces)
    // within this time of being opened or of its previous answer having gone out.
    std::chrono::milliseconds headTimeout{10'000};
    // A connection that is being answered (requests read and not yet answered, or answers
    // not yet taken by the client) is closed when nothing has moved on it for this long: no
    // byte read, no answer made, no output taken.
    std::chrono::milliseconds idleTimeout{30'000};
    // Open connections. One more closes the connection that has waited longest for its next
    // request (idle, or with an incomplete head); when every one is being answered, the one
    // whose output has moved least recently. When accepting finds no descriptor left, the
    // server learns a lower cap that leaves a few descriptors for answering, and forgets it
    // after an idle deadline.
    int maxConnections = 256;
    // No further request of a connection is answered while more than this many bytes of its
    // answers wait to be taken by the client; nothing more is read from it meanwhile.
    qsizetype maxPendingOutput = 256 * 1024;
    // Complete requests read ahead of their answers on one connection (pipelining).
    int maxQueuedRequests = 16;
    // While no descriptor is free to accept a connection: first wait, doubled up to the last.
    std::chrono::milliseconds acceptRetryFirst{50};
    std::chrono::milliseconds acceptRetryLast{1'000};
};
