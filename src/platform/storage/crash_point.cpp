#include "platform/storage/crash_point.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pw {

void crashPoint(const char* step) {
    const char* want = std::getenv("PAWPRINT_CRASH_AT");
    if (!want || !*want) return;
    const std::size_t len = std::strlen(step);
    if (std::strncmp(want, step, len) != 0 || (want[len] != '\0' && want[len] != ':')) return;
    long nth = 1;
    if (want[len] == ':') {
        char* end = nullptr;
        nth = std::strtol(want + len + 1, &end, 10);
        if (end == want + len + 1 || *end != '\0' || nth < 1) return;
    }
    // One count for the named point (only one is named per run); the settings writer thread and
    // the main thread may both pass points.
    static std::atomic<long> passes{0};
    if (passes.fetch_add(1) + 1 == nth) ::kill(::getpid(), SIGKILL);
}

}  // namespace pw
