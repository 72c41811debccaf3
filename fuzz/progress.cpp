// Level progress files, read as the level select reads them: the input is the village's file in
// an empty data directory, the world is opened (a refused file is set aside and started over),
// then a level is completed and the record written and read back. The bytes are also decoded
// directly: a record that decodes must come back unchanged from a write and a second read.
#include <cstdlib>

#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/core/engine.h"
#include "quest/level_data.h"
#include "quest/level_progress.h"

namespace pw::fuzz::progress {

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    level_data::ReadResult direct = level_data::read(bytes);
    if (direct.data) {
        level_data::ReadResult again = level_data::read(level_data::write(*direct.data, direct.library));
        if (!again.data || !(*again.data == *direct.data) || again.library != direct.library) std::abort();
    }

    FreshDataDir dataDir;
    writeBytes(dataDir.path() / "Village.dat", data, size);
    Engine engine;
    LevelProgress& p = LevelProgress::get();
    p.open("Village", 12);
    p.completeLevel(p.currentLevel(), 3);
    if (!p.load() || p.currentLevel() < 1) std::abort();  // what the game wrote must read back
    return 0;
}

std::vector<std::string> generatedSeeds() {
    std::vector<std::string> out;
    LevelData three;
    three.Stars = {3, 0, 0};
    three.Levels = {true, true, false};
    out.push_back(level_data::write(three, "GameCore, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null"));
    out.push_back(level_data::write(three));
    LevelData fresh;
    fresh.Stars.assign(20, 0);
    fresh.Levels.assign(20, false);
    fresh.Levels[0] = true;
    out.push_back(level_data::write(fresh));
    fresh.IsGameStartedFirstTime = true;
    out.push_back(level_data::write(fresh));
    out.push_back(level_data::write(LevelData{}));
    // Damaged files: cut short, and an array claiming 2^31-1 items.
    out.push_back(out[1].substr(0, 150));
    std::string huge = out[1];
    huge.replace(0xB7, 4, "\xFF\xFF\xFF\x7F", 4);
    out.push_back(huge);
    return out;
}

}  // namespace pw::fuzz::progress
