// The source tree's layering, read from the includes themselves: the engine never includes game
// code, game folders include only folders below them in one fixed order, and no two units (a
// header with its source) include each other, directly or around a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifndef PAWPRINT_SOURCE_DIR
#error "PAWPRINT_SOURCE_DIR must name the source tree"
#endif

// Top first. A folder may include its own files and folders of a higher number only.
const std::map<std::string, int> kRank = {
    {"app", 0},
    {"quest", 1},
    {"story", 2}, {"care", 2}, {"customization", 2}, {"services", 2}, {"presentation", 2},
    {"world", 3},
    {"combat", 4},
    {"creatures", 5},
    {"player", 6},
    {"game", 7},
    {"platform", 8},
};

struct Include {
    std::string from;  // path below src/, e.g. "player/status_c.cpp"
    std::string to;    // as written, e.g. "game/game_events.h"
};

std::string topFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// A header and its source are one unit: "player/status_c".
std::string unitOf(const std::string& path) {
    const auto dot = path.rfind('.');
    std::string u = dot == std::string::npos ? path : path.substr(0, dot);
    if (u.size() > 4 && u.compare(u.size() - 4, 4, "_inl") == 0) u.resize(u.size() - 4);
    return u;
}

// The path of an `#include "..."` line, or "" for any other line.
std::string quotedInclude(const std::string& line) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    const std::size_t open = line.find('"', i + 7);
    if (open == std::string::npos || line.find_first_not_of(" \t", i + 7) != open) return {};
    const std::size_t close = line.find('"', open + 1);
    return close == std::string::npos ? std::string() : line.substr(open + 1, close - open - 1);
}

std::vector<Include> projectIncludes() {
    const fs::path src = fs::path(PAWPRINT_SOURCE_DIR) / "src";
    std::vector<Include> out;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        const std::string from = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string target = quotedInclude(line);
            if (!target.empty() && fs::exists(src / target)) out.push_back({from, target});
        }
    }
    std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) { return std::tie(a.from, a.to) < std::tie(b.from, b.to); });
    return out;
}

TEST(IncludeOrderTest, EveryFolderIncludesOnlyItselfAndTheFoldersBelowIt) {
    const auto includes = projectIncludes();
    ASSERT_GT(includes.size(), 100u) << "the source tree was not found at " << PAWPRINT_SOURCE_DIR;
    for (const Include& i : includes) {
        const std::string a = topFolder(i.from), b = topFolder(i.to);
        if (a == b || a.find('.') != std::string::npos) continue;  // own folder; files at src/ itself
        ASSERT_TRUE(kRank.count(a)) << "folder " << a << " has no place in the order";
        ASSERT_TRUE(kRank.count(b)) << "folder " << b << " has no place in the order";
        EXPECT_LT(kRank.at(a), kRank.at(b)) << i.from << " includes " << i.to << ", which sits above it";
    }
}

// Circles in a graph of names; each found circle is reported as "a -> b -> a".
std::vector<std::string> circlesOf(std::map<std::string, std::set<std::string>>& edges) {
    // Depth-first search with colours; a grey node reached again closes a circle.
    std::map<std::string, int> colour;  // 0 white, 1 grey, 2 black
    std::vector<std::string> path;
    std::vector<std::string> circles;
    std::function<void(const std::string&)> visit = [&](const std::string& u) {
        colour[u] = 1;
        path.push_back(u);
        for (const std::string& v : edges[u]) {
            if (colour[v] == 1) {
                std::string c;
                for (auto it = std::find(path.begin(), path.end(), v); it != path.end(); ++it) c += *it + " -> ";
                circles.push_back(c + v);
            } else if (colour[v] == 0) {
                visit(v);
            }
        }
        path.pop_back();
        colour[u] = 2;
    };
    std::vector<std::string> units;
    for (const auto& [u, _] : edges) units.push_back(u);
    for (const std::string& u : units)
        if (colour[u] == 0) visit(u);
    return circles;
}

TEST(IncludeOrderTest, NoHeaderIncludesItselfAroundACircle) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& i : projectIncludes()) edges[i.from].insert(i.to);
    for (const std::string& c : circlesOf(edges)) ADD_FAILURE() << "include circle: " << c;
}

// In the game folders a unit (a header with its source) calls what it includes: two units that
// include each other call each other, which the one-way order forbids inside a folder too.
TEST(IncludeOrderTest, NoGameUnitsCallEachOtherAroundACircle) {
    std::map<std::string, std::set<std::string>> edges;
    for (const Include& i : projectIncludes()) {
        if (topFolder(i.from) == "platform" || topFolder(i.from) == "app" || topFolder(i.to) == "platform") continue;
        const std::string a = unitOf(i.from), b = unitOf(i.to);
        if (a != b) edges[a].insert(b);
    }
    for (const std::string& c : circlesOf(edges)) ADD_FAILURE() << "circle of game units: " << c;
}

}  // namespace
