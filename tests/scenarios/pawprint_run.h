// Running the real executable from a test: its exit code and its output (stdout and stderr).
#pragma once
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace pw::test {

struct Outcome {
    int code;
    std::string output;
};

// Runs the game with `args` (after `env`, e.g. "env -u X"); stdout and stderr together.
inline Outcome pawprint(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " '" + PAWPRINT_EXE_PATH + "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// A whole file as bytes.
inline std::string slurp(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace pw::test
