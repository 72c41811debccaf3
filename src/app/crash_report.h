// Crash reports: a fatal signal (a bad memory access, an abort, a bad instruction...) writes a
// report with the signal and the stack, each frame named through the program's symbol tables
// (elfutils' libdw; file and line where debug information is present), then the program dies as
// it would have. The next start finds the report, keeps it under a name with the time and says
// where it is.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace pw::crash {

// Arms the handlers; a crash writes `reportFile` (0600).
void install(const std::filesystem::path& reportFile);

// A report an earlier run left at `reportFile`: renamed to "crash-<UTC time>.txt" beside it and
// that path returned, so it is mentioned once. Nothing when there is none.
std::optional<std::filesystem::path> takePreviousReport(const std::filesystem::path& reportFile);

// The stack of the calling thread, one frame a line ("#3 0x... name (file:line)"), innermost
// first, skipping `skip` frames of its own callers.
std::string stackText(int skip = 0);

}  // namespace pw::crash
