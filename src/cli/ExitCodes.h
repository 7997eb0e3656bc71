// The command-line program's exit codes, as its help and the README list them.
#pragma once

namespace exit_code {
inline constexpr int Success = 0;       // found, accepted, or written
inline constexpr int Negative = 1;      // not found, not accepted, or nothing written
inline constexpr int Usage = 2;         // the command line or an input check refused the request
inline constexpr int Interrupted = 130; // Ctrl+C or a termination request: no result printed

// Standard output's reader has gone: the run ends as a Unix program that SIGPIPE ends (its
// number on every Unix system; Windows has no such signal and gets the same status).
inline constexpr int kBrokenPipeSignal = 13;

// 128 + the signal's number, as shells report a process ended by it: 130 for SIGINT, 143 for
// SIGTERM, 129 for SIGHUP. A request without a signal (the Windows console) counts as Ctrl+C.
constexpr int AfterSignal(int signal) {
    return signal > 0 ? 128 + signal : Interrupted;
}
} // namespace exit_code
