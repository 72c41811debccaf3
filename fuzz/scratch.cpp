/*
 * Puts the fuzz targets' files below one folder named after the process id. The first scratchDir()
 * call makes it, and contentCopy() and FreshDataDir go through that call, so no set-up is needed.
 * Files written into the content copy stay for later inputs; the data folder is emptied by each
 * FreshDataDir.
 */
#include "scratch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/storage/paths.h"

namespace pw::fuzz {

namespace {

struct Scratch {
    std::filesystem::path dir;
    Scratch() {
        dir = std::filesystem::temp_directory_path() / ("pawprint-fuzz-" + std::to_string(::getpid()));
        // Process ids are reused, and files left by an aborted run would make the copy in
        // contentCopy() throw.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

}  // namespace

const std::filesystem::path& scratchDir() {
    static Scratch s;
    return s.dir;
}

std::filesystem::path writeBytes(const std::filesystem::path& path, const std::uint8_t* data,
                              std::size_t size) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::abort();  // the scratch space itself is broken: no input can be tried
    }
    // With size 0 the "wb" open alone leaves an empty file.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

const std::filesystem::path& contentCopy() {
    static const std::filesystem::path copy = [] {
        std::filesystem::path from = std::filesystem::path(PAWPRINT_SOURCE_DIR) / "content";
        if (const char* env = std::getenv("PAWPRINT_CONTENT"); env && *env) from = env;
        std::filesystem::path to = scratchDir() / "content";
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
        return to;
    }();
    return copy;
}

// Keep one alive at a time: a second would empty the first one's folder.
FreshDataDir::FreshDataDir() : m_path(scratchDir() / "data") {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
    DataDir::set(m_path);
}

FreshDataDir::~FreshDataDir() { DataDir::set({}); }

}  // namespace pw::fuzz
