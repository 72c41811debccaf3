// Data directories for tests. The shared main gives every test a new, empty data directory of
// its own (through PAWPRINT_DATA_DIR), so each engine a test makes opens stores no other test has
// touched. A test that makes one engine per case of a table and wants every case to start from a
// fresh install holds a FreshInstall for the case.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace pw::test {

// The running test's data directory.
inline std::filesystem::path dataDir() {
    const char* d = std::getenv("PAWPRINT_DATA_DIR");
    return d ? std::filesystem::path(d) : std::filesystem::path();
}

// While it lives, engines made open their stores (and caches) in a new, empty directory inside
// the test's own one.
class FreshInstall {
public:
    FreshInstall() : m_outer(dataDir()) {
        static int made = 0;
        m_dir = m_outer / ("install-" + std::to_string(++made));
        std::filesystem::create_directories(m_dir);
        ::setenv("PAWPRINT_DATA_DIR", m_dir.c_str(), 1);
    }
    ~FreshInstall() { ::setenv("PAWPRINT_DATA_DIR", m_outer.c_str(), 1); }
    FreshInstall(const FreshInstall&) = delete;
    FreshInstall& operator=(const FreshInstall&) = delete;
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_outer, m_dir;
};

}  // namespace pw::test
