/*
 * Writes a stack report when a fatal signal arrives, and gives the same kind of stack text on
 * request. install copies the report path into a static buffer and arms onFatal, which collects
 * return addresses, has symbolise name them, writes the file and then lets the signal end the
 * process. takePreviousReport should run early in a later start, because the handler truncates
 * whatever already lies at the report path.
 */
#include "app/crash_report.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>

namespace pw::crash {

namespace {

constexpr int kMaxFrames = 64;
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// Filled once by install, so the handler finds a ready C string and builds no path of its own.
char g_reportPath[4096] = {};
volatile std::sig_atomic_t g_crashing = 0;

// Names that are not mangled C++, such as "main", make the demangler report a failure and come
// back unchanged. The demangler's buffer comes from malloc, hence the free.
std::string demangle(const char* name) {
    int status = 0;
    char* out = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string s = status == 0 && out ? out : name;
    std::free(out);
    return s;
}

// Names `n` return addresses through the symbol tables of the modules mapped in this process.
std::string symbolise(void* const* frames, int n) {
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, nullptr};
    Dwfl* dwfl = dwfl_begin(&callbacks);
    if (dwfl) {
        if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
            dwfl_end(dwfl);
            dwfl = nullptr;
        }
    }
    std::string out;
    for (int i = 0; i < n; ++i) {
        // A return address points after its call: look up the byte before it.
        const auto addr = reinterpret_cast<Dwarf_Addr>(frames[i]);
        const Dwarf_Addr pc = i == 0 ? addr : addr - 1;
        char line[64];
        std::snprintf(line, sizeof line, "#%-2d 0x%016llx ", i, static_cast<unsigned long long>(addr));
        out += line;
        Dwfl_Module* mod = dwfl ? dwfl_addrmodule(dwfl, pc) : nullptr;
        const char* name = mod ? dwfl_module_addrname(mod, pc) : nullptr;
        out += name ? demangle(name) : std::string("??");
        if (mod) {
            const char* modName = dwfl_module_info(mod, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (Dwfl_Line* l = dwfl_module_getsrc(mod, pc)) {
                int lineNo = 0;
                if (const char* file = dwfl_lineinfo(l, nullptr, &lineNo, nullptr, nullptr, nullptr))
                    out += " (" + std::string(file) + ":" + std::to_string(lineNo) + ")";
            } else if (modName) {
                out += std::string(" in ") + modName;
            }
        }
        out += '\n';
    }
    if (dwfl) dwfl_end(dwfl);
    return out;
}

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV (bad memory access)";
        case SIGABRT: return "SIGABRT (aborted)";
        case SIGBUS: return "SIGBUS (bad memory access)";
        case SIGFPE: return "SIGFPE (arithmetic error)";
        case SIGILL: return "SIGILL (illegal instruction)";
    }
    return "signal";
}

// write may take only part of the buffer, so the loop goes on from where it stopped. An error or a
// zero result ends it, with the rest left unwritten.
void writeAll(int fd, const std::string& s) {
    const char* p = s.data();
    std::size_t left = s.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0) return;
        p += n;
        left -= std::size_t(n);
    }
}

// The handled signal stays blocked while this runs, so the raise at the end is held until the
// handler returns and the default action then kills the process. A parent therefore still sees a
// death by `sig`. The g_crashing branch is reached when a different fatal signal arrives during
// the report.
void onFatal(int sig) {
    // A second fault while reporting: die at once.
    if (g_crashing) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_crashing = 1;
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    const int fd = ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeAll(fd, std::string("Pawprint crashed: ") + signalName(sig) + "\n\nStack (innermost first):\n");
        // Frames 0 and 1 are this handler and the signal trampoline.
        const int skip = n > 2 ? 2 : 0;
        writeAll(fd, symbolise(frames + skip, n - skip));
        ::close(fd);
    }
    const char note[] = "pawprint: crashed; a report was written\n";
    [[maybe_unused]] ssize_t w = ::write(STDERR_FILENO, note, sizeof note - 1);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void install(const std::filesystem::path& reportFile) {
    const std::string p = reportFile.string();
    // A path of 4095 bytes is the longest that fits with its terminator. With an empty or longer
    // one nothing is armed, and signals keep the handling they had.
    if (p.empty() || p.size() >= sizeof g_reportPath) return;
    std::memcpy(g_reportPath, p.c_str(), p.size() + 1);
    // The unwinder loads its helper library on first use: do that now, not in the handler.
    void* warm[2];
    backtrace(warm, 2);
    struct sigaction sa {};
    sa.sa_handler = onFatal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

std::optional<std::filesystem::path> takePreviousReport(const std::filesystem::path& reportFile) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(reportFile, ec)) return std::nullopt;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char stamp[32];
    // The stamp is the time of this start, when the report is found, not the time of the crash.
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    std::filesystem::path kept = reportFile.parent_path() / (std::string("crash-") + stamp + ".txt");
    // rename would replace an existing file, so a taken name gets "-1", then "-2" and so on until
    // one is free.
    for (int i = 1; std::filesystem::exists(kept, ec); ++i)
        kept = reportFile.parent_path() / (std::string("crash-") + stamp + "-" + std::to_string(i) + ".txt");
    std::filesystem::rename(reportFile, kept, ec);
    // If the rename fails the report is still at its old place, and that path is returned.
    return ec ? reportFile : kept;
}

std::string stackText(int skip) {
    void* frames[kMaxFrames];
    const int n = backtrace(frames, kMaxFrames);
    // With 10 frames and a skip of 2, from is 3 and 7 frames are printed, numbered again from #0.
    // The min keeps the count from going negative when `skip` exceeds the depth.
    const int from = std::min(n, skip + 1);  // and this function itself
    return symbolise(frames + from, n - from);
}

}  // namespace pw::crash
