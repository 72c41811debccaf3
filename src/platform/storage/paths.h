// The data directory and the file operations every store uses: atomic replacement of a file, a
// plain read, and setting a damaged file aside (renamed, never deleted).
//
// Everything the game creates is private to the user: folders 0700, files 0600 (whatever the
// umask allows, never more). Files and folders that already exist keep their modes.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pw {

// What a stored file is, which decides its folder under the XDG base directories:
//   Data    progress, wallet, analytics, screenshots  $XDG_DATA_HOME/pawprint  (~/.local/share)
//   Config  the stored settings (and their WAL)       $XDG_CONFIG_HOME/pawprint (~/.config)
//   Cache   navigation meshes                         $XDG_CACHE_HOME/pawprint  (~/.cache)
//   State   the log file, crash reports               $XDG_STATE_HOME/pawprint  (~/.local/state)
enum class DataKind { Data, Config, Cache, State };

// Where the game keeps its stored state. Chosen in this order:
//   1. DataDir::set(path)          (the app's --data-dir flag): every kind in that one folder
//   2. $PAWPRINT_DATA_DIR          likewise
//   3. $XDG_<KIND>_HOME/pawprint   (only an absolute value counts, as the XDG rules say)
//   4. $HOME/<the kind's default>/pawprint (HOME from the password database when unset)
// Empty variables count as unset. The directory is created on first use (0700, as is every
// missing folder above it).
class DataDir {
public:
    // Explicit override; an empty path clears it so the environment decides again.
    static void set(const std::filesystem::path& dir);

    // The directory chosen by the rules above, created if missing (a failure is logged once; the
    // path is still returned and the stores that use it report their own errors).
    static std::filesystem::path path(DataKind kind = DataKind::Data);

    // The directory the rules choose right now, without creating it.
    static std::filesystem::path resolve(DataKind kind = DataKind::Data);

    // `name` inside the kind's directory (sub-folders allowed). Empty for a name that is empty,
    // absolute, or has a ".." part: such a name could point outside the directory.
    static std::filesystem::path file(std::string_view name, DataKind kind = DataKind::Data);
};

// Creates `dir` and every missing folder above it with mode 0700. True when `dir` is a folder
// afterwards; `error` says why not.
bool createPrivateDirectories(const std::filesystem::path& dir, std::string* error = nullptr);

// Replaces `target` with `bytes` so that a crash at any point leaves either the old or the new
// file whole: a temporary file in the same directory is written, synced, renamed over the target,
// then the directory is synced. A new file is created 0600; a replaced one keeps its mode.
// Only a regular file or a path where nothing exists is replaced: a symbolic link, a device, a
// pipe, a socket or a folder is refused and left alone (the error says what the target is).
// On failure the target is untouched, the temporary is removed, and `error` (when given) says what
// failed.
bool writeFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::string* error = nullptr);

// The whole file, or nullopt when it cannot be opened or read.
std::optional<std::string> readFile(const std::filesystem::path& path);

// Renames a damaged file to "<name>.damaged-<UTC YYYYMMDDTHHMMSSZ>", adding "-1", "-2"... when that
// name is taken; never overwrites and never deletes. Returns the new path, or an empty path when
// the file could not be renamed (`error` says why).
std::filesystem::path setAside(const std::filesystem::path& path, std::string* error = nullptr);

// Renames `from` to `to` unless `to` exists (then false with errno EEXIST); never replaces.
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Like setAside, but the file keeps its own name as well: the set-aside name is a second (hard)
// link, so the caller can then rename a replacement over `path` and no crash in between leaves
// `path` missing. Where links are not supported the file is renamed, as setAside does.
std::filesystem::path keepAside(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pw
