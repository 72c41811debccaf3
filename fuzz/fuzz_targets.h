// Fuzz targets: one per reader of outside bytes. Each feeds one input to its reader through the
// entry point the game itself uses (a file written where the game would read it, or the bytes
// handed over directly) and then uses what was read the way the game would, briefly. Each
// returns 0, libFuzzer's convention. The same functions serve the libFuzzer harnesses
// (fuzz/libfuzzer_main.cpp, built with PAWPRINT_FUZZ under clang) and the regression test that
// replays every kept crasher in every build (tests/fuzz/regression_test.cpp).
//
// A new reader of outside bytes gets a target here: a file fuzz/<name>.cpp with its fuzzOne, an
// entry in targets(), seeds in scripts/fuzz and a folder tests/fixtures/regressions/<name>/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pw::fuzz {

// Scene and template files (platform/core/loader): the input is staged as a scene, then loaded
// as a template of the game's content and copied once into a running engine.
namespace scene { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// Animation controllers (platform/anim/animator_controller): loaded, then driven for a few frames.
namespace animation { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// Materials (platform/render/material).
namespace material { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// Sound clips (platform/audio/sound_clip): WAV bytes decoded into the engine's sample format.
namespace sound {
int fuzzOne(const std::uint8_t* data, std::size_t size);
std::vector<std::string> generatedSeeds();  // small WAV files of a few formats
}  // namespace sound
// Ogg Vorbis sound files (platform/audio/ogg_reader, sound_clip): decoded, and read for streaming.
namespace ogg { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// Automation scripts (app/script): loaded, then run against a small scene.
namespace script { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// The ad network's configuration file (platform/sdk/ad_network).
namespace ads { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// The update manifest (platform/sdk/update_service), read from the data directory.
namespace update { int fuzzOne(const std::uint8_t* data, std::size_t size); }
// Navigation cache files (platform/nav/nav_mesh_cache), then the mesh Detour makes of them.
namespace navcache {
int fuzzOne(const std::uint8_t* data, std::size_t size);
// Sets a cache file's payload size and checksum to match its bytes, so that a mutated file gets
// past the checksum to the layout checks and to Detour. False when it is shorter than a header.
bool reseal(std::string& file);
// Cache files of a few small generated meshes (what the game writes after a build).
std::vector<std::string> generatedSeeds();
}  // namespace navcache
namespace update { std::vector<std::string> generatedSeeds(); }
// Level progress files (quest/level_data, quest/level_progress): a world's file opened, a level
// completed, the record written and read back.
namespace progress {
int fuzzOne(const std::uint8_t* data, std::size_t size);
std::vector<std::string> generatedSeeds();  // records as the game writes them
}  // namespace progress

// Model files (platform/render/gltf_model): read, posed through every clip, joint blocks filled.
namespace model {
int fuzzOne(const std::uint8_t* data, std::size_t size);
std::vector<std::string> generatedSeeds();  // small skinned, animated models
}  // namespace model
// Model cache entries (platform/render/model_cache): read, posed through every clip, joint blocks
// filled.
namespace modelcache {
int fuzzOne(const std::uint8_t* data, std::size_t size);
// Sets an entry's payload size and checksum to match the entry's bytes, so that a mutated entry
// gets past the header to the payload's checks. False when it is shorter than a header.
bool reseal(std::string& entry);
std::vector<std::string> generatedSeeds();  // a small model's entry as the game writes it
}  // namespace modelcache
// Sound cache entries (platform/audio/sound_cache): read as a decoded clip and as a streamed
// track, the samples walked.
namespace soundcache {
int fuzzOne(const std::uint8_t* data, std::size_t size);
// Sets an entry's payload size and checksum to match its bytes; false when shorter than a header.
bool reseal(std::string& entry);
std::vector<std::string> generatedSeeds();  // a short clip's entries as the game writes them
}  // namespace soundcache

// Game controller scripts (app/pad_script): loaded, then played for a bounded number of frames.
namespace padscript { int fuzzOne(const std::uint8_t* data, std::size_t size); }

struct Target {
    const char* name;  // harness fuzz_<name>; kept inputs in tests/fixtures/regressions/<name>/
    int (*fuzzOne)(const std::uint8_t* data, std::size_t size);
    // The project's own files that seed it: folders below the source tree and the extension.
    std::vector<const char*> seedFolders;
    const char* seedExtension;
    std::vector<std::string> (*generatedSeeds)();  // seeds made in code (nullptr: files only)
};

// Every target, in a fixed order.
const std::vector<Target>& targets();
const Target* findTarget(const std::string& name);

// The source tree's tests/fixtures/regressions/<target>/: inputs that once crashed a target.
std::filesystem::path regressionsDir(const Target& target);
// Every seed of a target: its seed folders' files and its kept regression inputs, in name order.
std::vector<std::filesystem::path> seedFiles(const Target& target);

}  // namespace pw::fuzz
