// LevelData: the progress record of one world (stars and unlocked flags per level), and the
// binary record stream it is kept in on disk ("Village.dat", "City.dat").
//
// The stream is a fixed sequence of records: a stream header, one library record naming the
// game's code library, the "LevelData" class record with its four member values, the two arrays
// it refers to, and an end marker. The writer produces exactly that; the reader accepts exactly
// that shape (any library name, any consistent positive ids, the members in any order) and
// rejects everything else with a reason: it never follows a reference it has not checked, never
// allocates more than the remaining bytes can fill, and reads the stream in one flat pass.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct LevelData {
    std::vector<std::int32_t> Stars;  // stars earned by level i+1 (0 to 3)
    std::int32_t highScore = 0;       // 0 in every record written
    std::vector<bool> Levels;         // level i+1 is unlocked
    bool IsGameStartedFirstTime = false;  // the record still has to be initialised

    bool operator==(const LevelData&) const = default;
};

namespace level_data {

// The library record the game writes.
inline constexpr std::string_view kLibraryName = "Pawprint, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// A progress file above this size is refused before it is parsed.
inline constexpr std::size_t kMaxFileSize = std::size_t(1) << 20;
// The most levels a record may hold (far above any world; a longer array is damage).
inline constexpr std::int32_t kMaxLevels = 10000;

// The file's bytes for `data`. Both arrays are written with their own lengths.
std::string write(const LevelData& data, std::string_view libraryName = kLibraryName);

struct ReadResult {
    std::optional<LevelData> data;  // set when the bytes are a valid record
    std::string library;            // the library name the file carries
    std::string error;              // why the bytes were refused (with the byte offset)
};

// Decodes a whole file. Never throws; any malformed input gives `error` and no data.
ReadResult read(std::string_view bytes);

}  // namespace level_data
