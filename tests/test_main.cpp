// Test programs share one main: quiet logging, a private data directory per process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/core/log.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Every test process writes into its own temporary data directory, never the user's.
    auto dir = std::filesystem::temp_directory_path() /
               ("pawprint-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv("PAWPRINT_DATA_DIR", dir.c_str(), 1);
    if (!std::getenv("PAWPRINT_TEST_VERBOSE")) pw::log::setQuiet(true);
    int rc = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
