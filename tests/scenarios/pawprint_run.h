// Running the real executable from a test: its exit code and its output (stdout and stderr).
#pragma once
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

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

// A `--dump-state` file read by object path: whether an object is shown, and a component's fields.
struct StateDump {
    nlohmann::json doc;
    std::map<std::string, const nlohmann::json*> byPath;

    explicit StateDump(const std::filesystem::path& file) : doc(nlohmann::json::parse(slurp(file))) {
        for (const auto& o : doc["objects"]) byPath[o.value("path", "")] = &o;
    }
    bool shown(const std::string& path) const {
        auto it = byPath.find(path);
        return it != byPath.end() && (*it->second)["activeInHierarchy"].get<bool>();
    }
    nlohmann::json fields(const std::string& path, const std::string& cls) const {
        auto it = byPath.find(path);
        if (it == byPath.end()) return {};
        for (const auto& c : (*it->second)["components"])
            if (c["class"] == cls) return c["fields"];
        return {};
    }
};

}  // namespace pw::test
