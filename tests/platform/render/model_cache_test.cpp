// The model cache: an entry reads back as the model the parse makes, later loads hit it without
// reading the model file while the file's identity stands, a file whose identity changed (or
// changed too recently to tell) is checked by its bytes, and entries that are damaged, forged or
// of another format version are refused and rewritten from the model file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>

#include "fixtures/glb_builder.h"
#include "test_data_dir.h"
#include "platform/core/engine.h"
#include "platform/render/model_cache.h"
#include "platform/render/model_library.h"
#include "platform/storage/paths.h"

using namespace pw;
namespace fs = std::filesystem;

namespace {

std::vector<std::uint8_t> texturedCreature() {
    test::GlbParts p = test::skinnedCreature();
    test::addTexture(p);
    return test::packGlb(p);
}

std::shared_ptr<ModelAsset> parse(const std::vector<std::uint8_t>& glb) {
    std::string error;
    auto m = readModel(glb.data(), glb.size(), "creature.glb", error);
    EXPECT_TRUE(m) << error;
    return m;
}

ModelCache::Source sourceOf(const std::vector<std::uint8_t>& glb) {
    ModelCache::Source source;
    source.key = ModelCache::key(glb.data(), glb.size());
    source.stamp.size = glb.size();
    return source;
}

std::string entryOf(const ModelAsset& m, const std::vector<std::uint8_t>& glb) { return ModelCache::serialize(m, sourceOf(glb)); }

std::shared_ptr<ModelAsset> readEntry(const std::string& entry, std::string& reason, ModelCache::Source* source = nullptr) {
    return ModelCache::read(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size(), "creature.glb", reason, source);
}

void writeBytes(const fs::path& p, const void* data, std::size_t n) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(static_cast<const char*>(data), std::streamsize(n));
}

std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

FileStamp stampOf(const fs::path& p) {
    FileStamp s;
    EXPECT_TRUE(FileStamp::ofPath(p, s)) << p;
    return s;
}

// Writes the entry of `m` for `file` as if it had been made from the file as it is now, its bytes
// read `after` ns past the file's last change (well past: trusted; within the margin: checked).
void claimEntry(const fs::path& file, const ModelAsset& m, const std::vector<std::uint8_t>& glb, std::int64_t after) {
    ModelCache::Source source = sourceOf(glb);
    source.stamp = stampOf(file);
    source.readNs = std::max(source.stamp.mtimeNs, source.stamp.ctimeNs) + after;
    const std::string entry = ModelCache::serialize(m, source);
    writeBytes(ModelCache::pathFor(file), entry.data(), entry.size());
}
constexpr std::int64_t kLongAfter = 10 * CacheSource::kRacyMarginNs;

// The model an entry on disk holds, as entryOf writes it (so without its source).
std::string entryOnDisk(const fs::path& entry, const std::vector<std::uint8_t>& glb) {
    const std::string bytes = readBytes(entry);
    std::string reason;
    auto m = readEntry(bytes, reason);
    EXPECT_TRUE(m) << reason;
    return m ? entryOf(*m, glb) : std::string();
}

}  // namespace

// Every model of the game and a textured fixture read back from their entries as exactly what the
// parse made (their entries written again are byte for byte the same), with the bounds and
// triangle counts the reader worked out.
TEST(ModelCache, EntriesReadBackAsTheParsedModel) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files{{"textured fixture", texturedCreature()}};
    const char* content = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(content);
    for (const auto& f : fs::directory_iterator(fs::path(content) / "models"))
        if (f.path().extension() == ".glb") {
            const std::string bytes = readBytes(f.path());
            files.push_back({f.path().filename().string(), std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        }
    ASSERT_GT(files.size(), 10u);
    for (const auto& [name, glb] : files) {
        SCOPED_TRACE(name);
        auto parsed = parse(glb);
        ASSERT_TRUE(parsed);
        const std::string entry = entryOf(*parsed, glb);
        std::string reason;
        auto cached = readEntry(entry, reason);
        ASSERT_TRUE(cached) << reason;
        EXPECT_EQ(entryOf(*cached, glb), entry);
        EXPECT_EQ(cached->file, "creature.glb");
        EXPECT_EQ(cached->triangles, parsed->triangles);
        EXPECT_EQ(cached->boundsMin, parsed->boundsMin);
        EXPECT_EQ(cached->boundsMax, parsed->boundsMax);
        ASSERT_EQ(cached->clips.size(), parsed->clips.size());
        for (std::size_t i = 0; i < parsed->clips.size(); ++i) EXPECT_EQ(cached->clips[i].duration, parsed->clips[i].duration);
    }
    // The fixture's image and event came through, and so did what the entry was made from.
    auto parsed = parse(files[0].second);
    std::string reason;
    ModelCache::Source source;
    ModelCache::Source made = sourceOf(files[0].second);
    made.stamp = {made.stamp.size, 11, 12, 13, 14};
    made.readNs = 15;
    auto cached = readEntry(ModelCache::serialize(*parsed, made), reason, &source);
    ASSERT_TRUE(cached && cached->images.size() == 1 && cached->materials[0].image == 0);
    EXPECT_EQ(cached->images[0].png, parsed->images[0].png);
    EXPECT_EQ(cached->images[0].name, "skin");
    const ModelClip* walk = cached->clip("walk");
    ASSERT_TRUE(walk && walk->events.size() == 1);
    EXPECT_EQ(walk->events[0].op, "Step");
    EXPECT_EQ(std::get<int>(walk->events[0].arg.value), 1);
    EXPECT_EQ(source.key, made.key);
    EXPECT_EQ(source.stamp, made.stamp);
    EXPECT_EQ(source.readNs, 15);
}

// The load writes an entry in the data directory; while the file changed too recently for its
// identity to tell, the next load checks the file's bytes; an entry made well after the file's
// last change is used without reading the file; a changed model file is parsed and its entry
// replaced.
TEST(ModelCache, LoadsHitTheEntryUntilTheModelFileChanges) {
    const fs::path file = test::dataDir() / "models" / "creature.glb";
    auto glb = texturedCreature();
    writeBytes(file, glb.data(), glb.size());

    ModelCache::Outcome outcome;
    std::string error;
    auto first = loadModelCached(file, error, &outcome);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(outcome, ModelCache::Outcome::Written);
    const fs::path entry = ModelCache::pathFor(file);
    EXPECT_EQ(entry.parent_path().parent_path(), test::dataDir());
    EXPECT_TRUE(fs::is_regular_file(entry));
    EXPECT_EQ(ModelCache::pathFor(file.parent_path() / "." / "creature.glb"), entry);

    auto second = loadModelCached(file, error, &outcome);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(outcome, ModelCache::Outcome::Checked);
    EXPECT_EQ(second->file, file.string());
    EXPECT_EQ(entryOf(*second, glb), entryOf(*first, glb));

    claimEntry(file, *first, glb, kLongAfter);
    auto third = loadModelCached(file, error, &outcome);
    ASSERT_TRUE(third) << error;
    EXPECT_EQ(outcome, ModelCache::Outcome::Hit);
    EXPECT_EQ(entryOf(*third, glb), entryOf(*first, glb));

    // Same size, other bytes: the walk's head turns the other way.
    test::GlbParts p = test::skinnedCreature(
        {{"idle", 2.0f, 0, 0, nullptr}, {"walk", 1.0f, -60, -60, nlohmann::json::array({{{"time", 0.5}, {"op", "Step"}, {"arg", 1}}})}});
    test::addTexture(p);
    const auto changed = test::packGlb(p);
    ASSERT_EQ(changed.size(), glb.size());
    writeBytes(file, changed.data(), changed.size());
    auto fourth = loadModelCached(file, error, &outcome);
    ASSERT_TRUE(fourth) << error;
    EXPECT_EQ(outcome, ModelCache::Outcome::Written);
    EXPECT_EQ(entryOf(*fourth, changed), entryOf(*parse(changed), changed));
    EXPECT_NE(fourth->clip("walk")->values[0], first->clip("walk")->values[0]);
    EXPECT_EQ(entryOnDisk(entry, changed), entryOf(*fourth, changed));

    // A model file that does not load writes nothing and says what is wrong; nor does a missing
    // one load from the entry its path had.
    writeBytes(file, "glTF", 4);
    EXPECT_FALSE(loadModelCached(file, error, &outcome));
    EXPECT_EQ(outcome, ModelCache::Outcome::Uncached);
    EXPECT_NE(error.find("creature.glb"), std::string::npos);
    fs::remove(file);
    EXPECT_FALSE(loadModelCached(file, error, &outcome));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

// What the file's identity decides. The entry claims the model of `glb` for the file as it is
// (identity and all); then the file is changed as the case says and loaded.
TEST(ModelCache, TheFileIdentityDecidesWhetherItsBytesAreRead) {
    const fs::path file = test::dataDir() / "models" / "creature.glb";
    const auto glb = texturedCreature();
    const auto parsed = parse(glb);
    test::GlbParts p = test::skinnedCreature(
        {{"idle", 2.0f, 0, 0, nullptr}, {"walk", 1.0f, -60, -60, nlohmann::json::array({{{"time", 0.5}, {"op", "Step"}, {"arg", 1}}})}});
    test::addTexture(p);
    const auto other = test::packGlb(p);
    ASSERT_EQ(other.size(), glb.size());
    const auto otherModel = parse(other);
    auto setTimes = [&](std::int64_t sec) {
        const timespec t[2] = {{sec, 0}, {sec, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), t, 0), 0);
    };
    auto replace = [&](const std::vector<std::uint8_t>& bytes) {  // a new file renamed over it: a new inode
        const fs::path tmp = file.string() + ".new";
        writeBytes(tmp, bytes.data(), bytes.size());
        fs::rename(tmp, file);
    };

    // A change "in place" is made before the claim, so the entry claims the bytes of `glb` for the
    // very identity the changed file shows (as a write in the tick of the read could leave it).
    struct Case {
        const char* name;
        std::function<void()> change;
        bool inPlace;
        std::int64_t readAfter;  // how long after the file's last change the claimed read was
        ModelCache::Outcome outcome;
        const ModelAsset* model;
    };
    auto otherBytes = [&] { writeBytes(file, other.data(), other.size()); };
    const Case cases[] = {
        {"untouched, read well after its last change", [] {}, false, kLongAfter, ModelCache::Outcome::Hit, parsed.get()},
        // Trusted without a read even so: the identity is the promise.
        {"other bytes, same identity, read well after", otherBytes, true, kLongAfter, ModelCache::Outcome::Hit,
         parsed.get()},
        // Within the tick the bytes decide.
        {"untouched, read in the tick of its last change", [] {}, false, 0, ModelCache::Outcome::Checked, parsed.get()},
        {"other bytes, same identity, read in the tick", otherBytes, true, 0, ModelCache::Outcome::Written,
         otherModel.get()},
        {"touched: same bytes and size, other times", [&] { setTimes(2'000'000'000); }, false, kLongAfter,
         ModelCache::Outcome::Checked, parsed.get()},
        {"replaced by the same bytes (another inode)", [&] { replace(glb); }, false, kLongAfter,
         ModelCache::Outcome::Checked, parsed.get()},
        {"replaced by other bytes of the same size and times", [&] {
             replace(other);
             setTimes(1'000'000'000);
         }, false, kLongAfter, ModelCache::Outcome::Written, otherModel.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file, glb.data(), glb.size());
        setTimes(1'000'000'000);
        if (c.inPlace) {
            c.change();
            setTimes(1'000'000'000);
        }
        claimEntry(file, *parsed, glb, c.readAfter);
        if (!c.inPlace) c.change();
        ModelCache::Outcome outcome;
        std::string error;
        auto m = loadModelCached(file, error, &outcome);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(entryOf(*m, glb), entryOf(*c.model, glb));
    }
}

// Damaged entries on disk are refused, the model comes from its file all the same, and the entry
// is rewritten sound.
TEST(ModelCache, DamagedEntriesAreIgnoredAndRewritten) {
    const fs::path file = test::dataDir() / "models" / "creature.glb";
    const auto glb = texturedCreature();
    writeBytes(file, glb.data(), glb.size());
    const auto parsed = parse(glb);
    const std::string sound = entryOf(*parsed, glb);
    const fs::path entry = ModelCache::pathFor(file);

    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        {"empty", [](std::string& e) { e.clear(); }},
        {"truncated", [](std::string& e) { e.resize(e.size() / 2); }},
        {"a byte flipped", [](std::string& e) { e[e.size() / 2] = char(e[e.size() / 2] ^ 0x10); }},
        {"another format version", [](std::string& e) {
             const std::uint32_t v = ModelCache::kFormatVersion + 1;
             std::memcpy(e.data() + 8, &v, 4);
             ModelCache::reseal(e);
         }},
        {"not an entry", [](std::string& e) { e = std::string(4096, 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = sound;
        c.damage(bytes);
        writeBytes(entry, bytes.data(), bytes.size());
        ModelCache::Outcome outcome;
        std::string error;
        auto m = loadModelCached(file, error, &outcome);
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(outcome, ModelCache::Outcome::Rewritten);
        EXPECT_EQ(entryOf(*m, glb), sound);
        EXPECT_EQ(entryOnDisk(entry, glb), sound);
        loadModelCached(file, error, &outcome);
        EXPECT_EQ(outcome, ModelCache::Outcome::Checked);  // the file is too new to be trusted unread
    }
}

// Entries whose checksum matches but whose contents break what the glTF reader guarantees (as a
// forged file could) are refused with the reason; so is every truncation of a sound entry.
TEST(ModelCache, ForgedEntriesAreRefusedNamingTheFault) {
    const auto glb = texturedCreature();
    const auto parsed = parse(glb);
    struct Case {
        const char* name;
        std::function<void(ModelAsset&)> forge;
        const char* reason;
    };
    auto prim = [](ModelAsset& m) -> ModelPrimitive& { return m.meshes[0].primitives[0]; };
    const Case cases[] = {
        {"index past the vertices", [&](ModelAsset& m) { prim(m).indices[4] = std::uint32_t(prim(m).vertices.size()); },
         "index past its vertices"},
        {"partial triangle", [&](ModelAsset& m) { prim(m).indices.pop_back(); }, "partial triangle"},
        {"joint outside the skin", [&](ModelAsset& m) { prim(m).vertices[3].joints[0] = 200; }, "malformed vertex"},
        {"position not finite", [&](ModelAsset& m) { prim(m).vertices[0].position.y = std::nanf(""); }, "malformed vertex"},
        {"parent after child", [](ModelAsset& m) { m.nodes[1].parent = 3; }, "before its parent"},
        {"missing mesh", [](ModelAsset& m) { m.nodes[0].mesh = int(m.meshes.size()); }, "missing mesh or skin"},
        {"missing skin joint", [](ModelAsset& m) { m.skins[0].joints[0] = int(m.nodes.size()); }, "missing joint node"},
        {"missing image", [](ModelAsset& m) { m.materials[0].image = 1; }, "missing image"},
        {"channel on a missing node", [](ModelAsset& m) { m.clips[0].channels[0].node = 999; }, "is malformed"},
        {"keys running backwards", [](ModelAsset& m) {
             ModelClip& c = m.clips[0];
             const ModelChannel& ch = c.channels[0];
             c.times[ch.first] = c.times[ch.first + ch.count - 1] + 1;
         }, "malformed keys"},
        {"key not finite", [](ModelAsset& m) { m.clips[0].values.back().w = std::nanf(""); }, "not finite"},
        {"channel's keys past the clip's", [](ModelAsset& m) { m.clips[0].channels.back().count += 1; }, "outside the clip's"},
        {"channel with no keys", [](ModelAsset& m) { m.clips[0].channels[0].count = 0; }, "outside the clip's"},
        {"channel starting past the keys", [](ModelAsset& m) {
             m.clips[0].channels[0].first = std::uint32_t(m.clips[0].times.size()) + 1;
         }, "outside the clip's"},
        {"channel path unknown", [](ModelAsset& m) { m.clips[0].channels[0].path = ChannelPath(7); }, "is malformed"},
        {"event past the clip", [](ModelAsset& m) { m.clips[1].events[0].time = 50; }, "event 0 is malformed"},
        {"clip twice", [](ModelAsset& m) { m.clips[1].name = m.clips[0].name; }, "there twice"},
        {"image not PNG", [](ModelAsset& m) { m.images[0].png = {1, 2, 3, 4, 5, 6, 7, 8, 9}; }, "not a PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelAsset forged = *parsed;
        c.forge(forged);
        std::string reason;
        EXPECT_FALSE(readEntry(entryOf(forged, glb), reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }

    // A count far past the entry's bytes.
    {
        std::string entry = entryOf(*parsed, glb);
        const std::uint32_t huge = 0xffffffffu;
        std::memcpy(entry.data() + ModelCache::kHeaderSize + 4, &huge, 4);  // the material count
        ModelCache::reseal(entry);
        std::string reason;
        EXPECT_FALSE(readEntry(entry, reason));
        EXPECT_NE(reason.find("do not fit"), std::string::npos) << reason;
    }

    const std::string entry = entryOf(*parsed, glb);
    for (std::size_t n = 0; n < entry.size(); n += 7) {
        std::string cut = entry.substr(0, n);
        ModelCache::reseal(cut);
        std::string reason;
        EXPECT_FALSE(readEntry(cut, reason)) << n;
    }
}

// The game's own loads go through the cache, into the data directory; where no entry can be
// written the model still loads.
TEST(ModelCache, TheGameLoadsThroughTheCache) {
    const char* content = std::getenv("PAWPRINT_CONTENT");
    ASSERT_TRUE(content);
    {
        Engine e;
        e.setContentDir(content);
        ModelName sheep("sheep");
        ASSERT_TRUE(sheep.asset) << sheep.error;
    }
    const fs::path entry = ModelCache::pathFor(fs::path(content) / "models" / "sheep.glb");
    EXPECT_TRUE(fs::is_regular_file(entry)) << entry;

    // A data directory below a plain file cannot be made.
    writeBytes(test::dataDir() / "blocker", "x", 1);
    DataDir::set(test::dataDir() / "blocker" / "data");
    ModelCache::Outcome outcome;
    std::string error;
    EXPECT_TRUE(loadModelCached(fs::path(content) / "models" / "sheep.glb", error, &outcome)) << error;
    EXPECT_EQ(outcome, ModelCache::Outcome::Uncached);
    DataDir::set({});
}
