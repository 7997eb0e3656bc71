// The command-line program's exit codes, as its help and the README list them.
#pragma once

namespace exit_code {
inline constexpr int Success = 0;  // found, accepted, or written
inline constexpr int Negative = 1; // not found, not accepted, or nothing written
inline constexpr int Usage = 2;    // the command line or an input check refused the request
} // namespace exit_code
