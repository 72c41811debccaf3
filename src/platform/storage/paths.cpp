/*
 * Works out where the program keeps its files, makes those folders, and writes, reads and sets
 * aside files. A folder comes from an explicit setting, then an environment variable, then a base
 * directory chosen by kind, and is made when its path is asked for. Writes go to a temporary file
 * beside the target that is synced and then renamed over it, so a reader finds either the old
 * contents or the new. Setting a file aside gives it a timestamped name without replacing
 * anything. The explicit folder and the record of logged failures share one mutex.
 */
#include "platform/storage/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>

#include "platform/core/log.h"
#include "platform/storage/crash_point.h"

namespace pw {
namespace fs = std::filesystem;

namespace {

// `mutex` guards both other members. It is not recursive, so no function may call another that
// locks it while holding it.
struct DirState {
    std::mutex mutex;
    fs::path explicitDir;
    std::set<std::string> reportedFailures;  // each creation failure is logged once
};

// Built on first use, so it is ready even when another file's static initialiser asks for a
// folder.
DirState& dirState() {
    static DirState s;
    return s;
}

// A variable set to nothing counts as unset, so callers fall through to their next choice.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// HOME wins over the user database; the temporary folder is the last resort when neither names a
// home.
fs::path homeDir() {
    if (const char* home = envValue("HOME")) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return fs::temp_directory_path();
}

// Reads errno, so it must run before any call that could overwrite it.
std::string errnoText(const char* what, const fs::path& p) {
    return fmt::format("{} {}: {}", what, p.string(), std::strerror(errno));
}

void setError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Writes all of `bytes`, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the bytes; the next round goes on from where it stopped.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// UTC keeps names in time order across time zone and daylight changes, and the format has no
// colons or spaces.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// rename() that fails instead of replacing an existing target.
bool renameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Only these two errors mean the flag or the call is unsupported. Others, such as EEXIST, are
    // real answers and go to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without RENAME_NOREPLACE: check, then rename (only this process sets aside).
    struct stat st;
    // lstat also finds a dangling symbolic link, which stat would report as missing. EEXIST is set
    // by hand so that callers see the same error as from renameat2.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

bool moveNoReplace(const fs::path& from, const fs::path& to) { return renameNoReplace(from, to); }

// ---------------------------------------------------------------------------------------------
// DataDir

void DataDir::set(const fs::path& dir) {
    DirState& s = dirState();
    std::lock_guard lock(s.mutex);
    s.explicitDir = dir;
}

// The explicit folder and PAWPRINT_DATA_DIR are used as given for every kind, without the
// "pawprint" subfolder. The inner block releases the lock before the environment is read.
fs::path DataDir::resolve(DataKind kind) {
    {
        DirState& s = dirState();
        std::lock_guard lock(s.mutex);
        if (!s.explicitDir.empty()) return s.explicitDir;
    }
    if (const char* d = envValue("PAWPRINT_DATA_DIR")) return d;
    struct Base {
        const char* variable;
        const char* underHome;
    };
    // Indexed by the value of DataKind, so the rows must keep the order of its enumerators.
    static constexpr Base kBases[] = {{"XDG_DATA_HOME", ".local/share"},
                                      {"XDG_CONFIG_HOME", ".config"},
                                      {"XDG_CACHE_HOME", ".cache"},
                                      {"XDG_STATE_HOME", ".local/state"}};
    const Base& base = kBases[static_cast<int>(kind)];
    // A relative path here is ignored, as the XDG rules ask; it would otherwise depend on the
    // current directory.
    if (const char* xdg = envValue(base.variable); xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "pawprint";
    return homeDir() / base.underHome / "pawprint";
}

// Returns the path even when the folder cannot be made, so the caller meets the failure on using
// it. The set makes later failures for the same folder silent.
fs::path DataDir::path(DataKind kind) {
    fs::path dir = resolve(kind);
    std::string err;
    if (!createPrivateDirectories(dir, &err)) {
        DirState& s = dirState();
        std::lock_guard lock(s.mutex);
        if (s.reportedFailures.insert(dir.string()).second)
            log::error("files", "DataDir: {}", err);
    }
    return dir;
}

// An empty result means the name was refused. "a/b.json" passes, but only the kind's own folder is
// made, not "a". Any ".." is refused, even in "a/../b", which would stay inside.
fs::path DataDir::file(std::string_view name, DataKind kind) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return {};
    fs::path rel(name);
    if (rel.is_absolute() || rel.has_root_path()) return {};
    for (const fs::path& part : rel)
        if (part == "..") return {};
    return path(kind) / rel;
}

// ---------------------------------------------------------------------------------------------
// Files

bool createPrivateDirectories(const fs::path& dir, std::string* error) {
    // The parent of a bare file name is empty and means the current directory, so there is nothing
    // to make.
    if (dir.empty()) return true;
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        // stat succeeded, so errno is set by hand to give the message its reason.
        errno = ENOTDIR;
        setError(error, errnoText("cannot create", dir));
        return false;
    }
    // Missing: its parent first, then this one.
    fs::path parent = dir.parent_path();
    // With only /a present, /a/b/c makes /a/b first and then /a/b/c. The root is its own parent,
    // which ends the recursion.
    if (parent != dir && !parent.empty() && !createPrivateDirectories(parent, error)) return false;
    // Another thread or process may make the folder after the first stat, so EEXIST is accepted
    // and the stat below decides whether it is a folder. The mode applies to new folders only;
    // existing ones keep theirs.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        setError(error, errnoText("cannot create", dir));
        return false;
    }
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        setError(error, errnoText("cannot create", dir));
        return false;
    }
    return true;
}

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

// The order is what protects the target: write, sync, close, rename, sync the folder. A failure
// before the rename leaves the old file untouched and removes the temporary one.
bool writeFileAtomic(const fs::path& target, std::string_view bytes, std::string* error) {
    // With the process id it keeps temporary names apart between threads and processes: process
    // 4242 writing "a.json" first uses ".a.json.tmp-4242-0".
    static std::atomic<unsigned> counter{0};
    if (target.filename().empty()) {
        setError(error, fmt::format("not a file name: {}", target.string()));
        return false;
    }
    // Only a regular file (or nothing) is replaced: a rename over a link, a device or a pipe would
    // swap the thing itself for a plain file.
    struct stat st;
    bool replacing = false;
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            setError(error, fmt::format("refusing to replace {}: it is {}, not a regular file",
                                        target.string(), kindOf(st.st_mode)));
            return false;
        }
        replacing = true;
    } else if (errno != ENOENT) {
        setError(error, errnoText("cannot inspect", target));
        return false;
    }
    fs::path dir = target.parent_path();
    // A bare file name has no parent, but the folder has to be opened for its sync later.
    if (dir.empty()) dir = ".";
    // Placed in the target's own folder because rename cannot cross file systems.
    fs::path tmp = dir / fmt::format(".{}.tmp-{}-{}", target.filename().string(), ::getpid(),
                                     counter.fetch_add(1));

    // O_EXCL fails on a name that already exists, so a leftover file or link is never written
    // into.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        setError(error, errnoText("cannot create", tmp));
        return false;
    }
    // A replaced file keeps its permissions; a new one stays 0600.
    if (replacing) ::fchmod(fd, st.st_mode & 07777);

    // The message is built first, because close and unlink can change errno.
    auto fail = [&](const char* what) {
        setError(error, errnoText(what, tmp));
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return false;
    };
    if (!writeAll(fd, bytes)) return fail("cannot write");
    crashPoint("file.written");
    // Without this sync before the rename, a power cut could leave the target's name on an empty
    // or partial file.
    if (::fsync(fd) != 0) return fail("cannot sync");
    crashPoint("file.flushed");
    int rc = ::close(fd);
    // Cleared even when close failed, so that `fail` does not close the number again; another
    // thread may have been given it by then.
    fd = -1;
    if (rc != 0) return fail("cannot close");
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        setError(error, fmt::format("cannot rename {} over {}: {}", tmp.string(), target.string(),
                                    std::strerror(errno)));
        ::unlink(tmp.c_str());
        return false;
    }
    crashPoint("file.renamed");
    // Make the rename itself durable. The new file is in place whatever happens here.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        // Some file systems cannot sync a folder and answer with these two errors, which are not
        // worth a warning.
        if (::fsync(dfd) != 0 && errno != EINVAL && errno != ENOTSUP)
            log::warn("files", "writeFileAtomic: cannot sync directory {}: {}", dir.string(),
                      std::strerror(errno));
        ::close(dfd);
    }
    crashPoint("file.dir-flushed");
    return true;
}

// An empty file gives an empty string; nullopt means it could not be opened or read to the end.
std::optional<std::string> readFile(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;  // includes a directory (EISDIR)
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

namespace {

// Tries the plain timestamped name, then "-1" up to "-999", and moves on only when a name is
// taken. Link and rename both refuse an existing target, so no earlier copy is lost.
fs::path asideName(const fs::path& path, bool keepOriginal, std::string* error) {
    const std::string base = path.string() + ".damaged-" + utcStamp();
    bool linkable = keepOriginal;
    for (int n = 0; n < 1000; ++n) {
        fs::path to = n == 0 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
        if (linkable) {
            if (::link(path.c_str(), to.c_str()) == 0) return to;
            if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK ||
                errno == EXDEV) {
                linkable = false;  // no links here: rename instead
                // Cancels the loop's increment so that the same name is tried again by renaming.
                --n;
                continue;
            }
        } else if (renameNoReplace(path, to)) {
            return to;
        }
        if (errno != EEXIST) {
            setError(error, errnoText("cannot set aside", path));
            return {};
        }
    }
    setError(error, fmt::format("cannot set aside {}: too many damaged copies", path.string()));
    return {};
}

}  // namespace

fs::path setAside(const fs::path& path, std::string* error) { return asideName(path, false, error); }

// The copy is a hard link to the same file: writeFileAtomic on `path` leaves it intact, but a
// write in place would change both. Where links are not possible the file is moved, so `path` may
// be gone afterwards.
fs::path keepAside(const fs::path& path, std::string* error) { return asideName(path, true, error); }

}  // namespace pw
