// LevelProgress: the level progress of the chosen world, kept by the engine across scene loads.
// The level select opens it when its grid is built; a play scene opens it when it records a
// completed level and the grid has not been visited in this run. It owns the record, the file
// name ("Village" or "City") and the level count, so neither the grid nor the play scene holds
// anything that dies with the other's scene.
//
// The file is the world's record in the data directory ("Village.dat", "City.dat"). A missing,
// damaged or uninitialised file starts the world over (level 1 unlocked, no stars): a damaged one
// is first set aside and reported once in the log. Every write replaces the file atomically.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/engine.h"
#include "quest/level_data.h"

class LevelProgress : public pw::EngineService {
public:
    // The running engine's progress.
    static LevelProgress& get();
    // The world a stored "Mode" chooses: "City" is the city, anything else the village.
    static std::string worldOf(std::string_view mode);

    // Loads the world `mode` chooses with `levelCount` levels (0..level_data::kMaxLevels), from
    // its file or, when there is none usable, as a fresh record that is written at once.
    void open(std::string_view mode, std::int32_t levelCount);
    // Open for the world `mode` chooses.
    bool isOpenFor(std::string_view mode) const { return m_open && m_filename == worldOf(mode); }
    bool isOpen() const { return m_open; }

    const std::string& filename() const { return m_filename; }
    std::int32_t totalLevels() const { return m_totalLevels; }
    std::filesystem::path file() const;
    const LevelData& record() const { return m_record; }
    // Replaces the record (kept at least totalLevels long, level 1 unlocked) and writes it.
    void setRecord(LevelData record);

    // Level `level` (1-based) of the world `mode` chooses is unlocked: from the open record, else
    // read from that world's file without opening it, changing or setting anything aside (a
    // missing or refused file has only level 1 open).
    bool unlocked(std::string_view mode, std::int32_t level) const;

    // 1 + the highest unlocked level's index (1 when none is).
    std::int32_t currentLevel() const;

    // Level `level` (1-based) is done with `star` stars: its stars are set and the next level, if
    // the world has one, unlocks; the file is written. Levels outside 1..totalLevels change
    // nothing (false).
    bool completeLevel(std::int32_t level, std::int32_t star);
    // Every level locked but the first, no stars, marked to be initialised again; written.
    void reset();

    // Reads the file into the record: false (record unchanged) when there is no file or it is
    // refused, in which case a refused file has been set aside and logged.
    bool load();
    // Writes the record; false (logged) when the file cannot be replaced. The record in memory
    // stays valid either way.
    bool save();

private:
    void fitToLevels(LevelData& r) const;

    bool m_open = false;
    std::string m_filename;
    std::int32_t m_totalLevels = 0;
    LevelData m_record;
};
