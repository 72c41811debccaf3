/*
 * Keeps one world's level record in memory and mirrors it to that world's file. open() comes
 * first: it fixes the file name and level count, then takes the record from load() or builds a
 * fresh one. completeLevel(), setRecord() and reset() change the record in memory and then call
 * save(), so a failed write loses nothing until the run ends. fitToLevels() keeps both lists
 * equally long, which the indexing elsewhere relies on.
 */
#include "quest/level_progress.h"

#include <algorithm>
#include <system_error>

#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"

LevelProgress& LevelProgress::get() { return pw::engine().service<LevelProgress>(); }

std::string LevelProgress::worldOf(std::string_view mode) { return mode == "City" ? "City" : "Village"; }

// Empty until open() has chosen a world; load() and save() both take an empty path as nothing to
// do.
std::filesystem::path LevelProgress::file() const {
    if (m_filename.empty()) return {};
    return pw::DataDir::file(m_filename + ".dat");
}

// Levels are 1-based and the list 0-based, so level 3 reads Levels[2]. Level 1 is answered before
// any lookup and so is open even with no file, while a level past the end of the list counts as
// locked.
bool LevelProgress::unlocked(std::string_view mode, std::int32_t level) const {
    if (level < 1) return false;
    if (level == 1) return true;
    const auto at = [&](const LevelData& r) { return std::size_t(level) <= r.Levels.size() && r.Levels[std::size_t(level - 1)]; };
    if (isOpenFor(mode)) return at(m_record);
    const std::filesystem::path path = pw::DataDir::file(worldOf(mode) + ".dat");
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > level_data::kMaxFileSize) return false;
    const std::optional<std::string> bytes = pw::readFile(path);
    if (!bytes) return false;
    const level_data::ReadResult r = level_data::read(*bytes);
    return r.data && at(*r.data);
}

void LevelProgress::open(std::string_view mode, std::int32_t levelCount) {
    // The name and m_open are set before load() and save() run, since file() builds its path from
    // the name and save() refuses while m_open is false.
    m_filename = worldOf(mode);
    m_totalLevels = std::clamp(levelCount, std::int32_t(0), level_data::kMaxLevels);
    m_open = true;
    m_record = {};
    // A record that loads but carries the flag reset() sets is dropped here, and the fresh one
    // below is written over it.
    if (load() && !m_record.IsGameStartedFirstTime) {
        fitToLevels(m_record);
        return;
    }
    // First visit, a record a reset marked, or nothing usable: the world starts over.
    LevelData fresh;
    fresh.Stars.assign(std::size_t(m_totalLevels), 0);
    fresh.Levels.assign(std::size_t(m_totalLevels), false);
    fitToLevels(fresh);
    m_record = std::move(fresh);
    save();
}

void LevelProgress::fitToLevels(LevelData& r) const {
    // A record shorter than the world gets locked levels without stars; a longer one keeps its
    // extra levels (a world that grew smaller keeps the progress for when it grows again).
    const std::size_t n = std::max(std::size_t(m_totalLevels), std::max(r.Stars.size(), r.Levels.size()));
    // Both lists end at the longest of the three lengths: a world of 10 levels with 8 stars and 12
    // locks stored gets 12 of each. Entries already there keep their values.
    r.Stars.resize(n, 0);
    r.Levels.resize(n, false);
    if (n > 0) r.Levels[0] = true;
}

void LevelProgress::setRecord(LevelData record) {
    fitToLevels(record);
    m_record = std::move(record);
    save();
}

// The last unlocked entry wins even if locked ones lie before it: unlocked, unlocked, locked,
// unlocked gives index 3, so level 4.
std::int32_t LevelProgress::currentLevel() const {
    std::int32_t highest = 0;
    for (std::size_t i = 0; i < m_record.Levels.size(); ++i)
        if (m_record.Levels[i]) highest = std::int32_t(i);
    return highest + 1;
}

bool LevelProgress::completeLevel(std::int32_t level, std::int32_t star) {
    if (!m_open || level < 1 || level > m_totalLevels) return false;
    // Makes both lists at least m_totalLevels long, so the two indexes below are in range.
    // Finishing level 3 of 10 sets Stars[2] and unlocks Levels[3], which is level 4; level 10 has
    // no next entry to unlock.
    fitToLevels(m_record);
    m_record.Stars[std::size_t(level - 1)] = star;
    if (level < m_totalLevels) m_record.Levels[std::size_t(level)] = true;
    save();
    // True means the record changed, not that the file was written; save() reports its own
    // failure.
    return true;
}

void LevelProgress::reset() {
    if (!m_open) return;
    LevelData r;
    r.Stars.assign(std::size_t(m_totalLevels), 0);
    r.Levels.assign(std::size_t(m_totalLevels), false);
    if (m_totalLevels > 0) r.Levels[0] = true;
    // The flag makes the next open() build a fresh record instead of keeping this one.
    r.IsGameStartedFirstTime = true;
    m_record = std::move(r);
    save();
}

bool LevelProgress::load() {
    const std::filesystem::path path = file();
    if (path.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;

    // Returns false so that a caller can log, move the file and leave load() in one statement.
    // Moving it matters because open() then saves a fresh record under the same name.
    auto refuse = [&](const std::string& why) {
        std::string err;
        const std::filesystem::path aside = pw::keepAside(path, &err);
        if (aside.empty())
            pw::log::warn("progress", "progress file {} is damaged ({}) and could not be set aside ({}); {} starts over",
                          path.string(), why, err, m_filename);
        else
            pw::log::warn("progress", "progress file {} is damaged ({}); kept as {}; {} starts over", path.string(),
                          why, aside.filename().string(), m_filename);
        return false;
    };
    // The size is checked before anything is read, so a huge file costs nothing.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        pw::log::warn("progress", "cannot read progress file {}: {}", path.string(), ec.message());
        return false;
    }
    if (size > level_data::kMaxFileSize)
        return refuse("it is " + std::to_string(size) + " bytes, more than a progress file may have");
    const std::optional<std::string> bytes = pw::readFile(path);
    if (!bytes) {
        pw::log::warn("progress", "cannot read progress file {}", path.string());
        return false;
    }
    level_data::ReadResult r = level_data::read(*bytes);
    if (!r.data) return refuse(r.error);
    // The record is assigned only after the whole file has parsed, so each earlier return leaves
    // it as it was.
    m_record = std::move(*r.data);
    return true;
}

bool LevelProgress::save() {
    const std::filesystem::path path = file();
    if (!m_open || path.empty()) return false;
    std::string err;
    if (!pw::writeFileAtomic(path, level_data::write(m_record), &err)) {
        pw::log::warn("progress", "cannot save progress file {}: {}", path.string(), err);
        pw::save_notices::report("progress", "Level progress could not be saved (" + err +
                                                 "); it is kept and saved again with the next level.");
        return false;
    }
    // A successful write withdraws the notice an earlier failed one may have left.
    pw::save_notices::clear("progress");
    return true;
}
