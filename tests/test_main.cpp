// Test programs share one main: quiet logging, and a private data directory for every test, so
// a test's engines never see the stores another test wrote, in whatever order the tests run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace {

namespace fs = std::filesystem;

class PrivateDataDir : public ::testing::EmptyTestEventListener {
public:
    explicit PrivateDataDir(fs::path root) : m_root(std::move(root)) {}

    void OnTestStart(const ::testing::TestInfo&) override {
        m_dir = m_root / ("test-" + std::to_string(++m_count));
        fs::create_directories(m_dir);
        ::setenv("PAWPRINT_DATA_DIR", m_dir.c_str(), 1);
        pw::DataDir::set({});  // a directory one test set on purpose is not the next one's
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        pw::DataDir::set({});
        ::setenv("PAWPRINT_DATA_DIR", m_root.c_str(), 1);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

private:
    fs::path m_root, m_dir;
    long m_count = 0;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test process writes into its own temporary data directory, never the user's.
    auto dir = fs::temp_directory_path() / ("pawprint-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::setenv("PAWPRINT_DATA_DIR", dir.c_str(), 1);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateDataDir(dir));
    if (!std::getenv("PAWPRINT_TEST_VERBOSE")) pw::log::setQuiet(true);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return rc;
}
