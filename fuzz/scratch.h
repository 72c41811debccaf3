// The scratch space of the fuzz targets: a private folder per process where a target writes its
// input as the file its reader opens, a copy of the game's content for inputs that name the
// game's templates, materials and sounds, and a data directory emptied for every input, so one
// input never sees what an earlier one left behind.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace pw::fuzz {

// The process's scratch folder (under the system's temporary folder), made on first use and
// removed when the process ends normally.
const std::filesystem::path& scratchDir();

// Writes `size` bytes to `path` (replacing it; parent folders made) and returns the path.
std::filesystem::path writeBytes(const std::filesystem::path& path, const std::uint8_t* data,
                              std::size_t size);

// A copy of the game's content (PAWPRINT_CONTENT, else the source tree's content/) in the scratch
// folder, made once per process.
const std::filesystem::path& contentCopy();

// For its lifetime the data directory is an empty folder of the scratch space; afterwards the
// environment decides again.
class FreshDataDir {
public:
    FreshDataDir();
    ~FreshDataDir();
    FreshDataDir(const FreshDataDir&) = delete;
    FreshDataDir& operator=(const FreshDataDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace pw::fuzz
