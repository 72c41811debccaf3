// UrlOpener: opens a web address with the desktop's opener (xdg-open), the address passed as one
// argument to the program, never through a shell. Only http and https addresses are opened;
// anything else (other schemes, control characters) is refused. PAWPRINT_URL_OPENER names another
// opener program (tests use it to see the arguments).
#pragma once
#include <string>
#include <string_view>

namespace pw {

enum class UrlOpenStatus { Opened, Refused, Failed };

struct UrlOpenResult {
    UrlOpenStatus status = UrlOpenStatus::Failed;
    std::string reason;  // why it was refused or failed
    int pid = -1;
    bool ok() const { return status == UrlOpenStatus::Opened; }
};

class UrlOpener {
public:
    static constexpr const char* kOpenerEnv = "PAWPRINT_URL_OPENER";
    // Starts the opener and returns without waiting for it.
    static UrlOpenResult open(std::string_view url);
    // An http or https address with a host and no control characters; `why` says what is wrong.
    static bool isAllowed(std::string_view url, std::string* why = nullptr);
    // Waits until the openers started so far have exited (at most `timeoutSeconds`); true when
    // none is left running. Their exit is collected in the background either way.
    static bool waitForOpeners(double timeoutSeconds);
    // The exit status of the last opener that finished (-1 before any).
    static int lastExitStatus();
};

}  // namespace pw
