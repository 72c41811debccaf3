// The sound cache: a decoded effect and a streamed track read back from their entries as the
// decode made them; later loads use the entry (unread file while its identity stands, checked
// by its bytes when not); a changed file is decoded again; damaged entries are refused and
// rewritten; a file that does not decode writes nothing and keeps its error.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "test_data_dir.h"
#include "platform/audio/sound_cache.h"

using namespace pw;
namespace fs = std::filesystem;

namespace {

fs::path fixture(const char* name) { return fs::path(PAWPRINT_REGRESSIONS_DIR).parent_path() / "sounds" / name; }

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

void expectSame(const SoundClip& a, const SoundClip& b) {
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.caption, b.caption);
    EXPECT_EQ(a.streamed, b.streamed);
    EXPECT_EQ(a.sourceFrequency, b.sourceFrequency);
    EXPECT_EQ(a.sourceChannels, b.sourceChannels);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.file, b.file);
}

// Makes the entry of `file` claim it was made well after the file's last change (as it is once the
// file has been still a while), so that the next load trusts the file's identity.
void ageEntry(const fs::path& file, SoundClip::Load how) {
    const fs::path entry = SoundCache::pathFor(file, how);
    const std::string bytes = readAll(entry);
    std::string why;
    CacheSource source;
    auto clip = SoundCache::read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), file, how, why, &source);
    ASSERT_TRUE(clip) << why;
    source.readNs = std::max(source.stamp.mtimeNs, source.stamp.ctimeNs) + 10 * CacheSource::kRacyMarginNs;
    writeAll(entry, SoundCache::serialize(*clip, how, source));
}

}  // namespace

TEST(SoundCache, LoadsUseTheEntryUntilTheFileChanges) {
    using Load = SoundClip::Load;
    const fs::path dir = test::dataDir() / "content";
    for (Load how : {Load::Decode, Load::Stream}) {
        SCOPED_TRACE(how == Load::Decode ? "decoded" : "streamed");
        const fs::path file = dir / "tone.ogg";
        writeAll(file, readAll(fixture("tone_22050_mono.ogg")));
        std::string error;
        const auto direct = SoundClip::fromFile(file, error, how);
        ASSERT_TRUE(direct) << error;
        EXPECT_EQ(direct->samples.empty(), how == Load::Stream);

        CacheOutcome outcome;
        auto first = loadSoundCached(file, error, how, &outcome);
        ASSERT_TRUE(first) << error;
        EXPECT_EQ(outcome, CacheOutcome::Written);
        expectSame(*first, *direct);
        auto second = loadSoundCached(file, error, how, &outcome);
        ASSERT_TRUE(second) << error;
        EXPECT_EQ(outcome, CacheOutcome::Checked);  // too new to be trusted unread
        expectSame(*second, *direct);
        ageEntry(file, how);
        auto third = loadSoundCached(file, error, how, &outcome);
        ASSERT_TRUE(third) << error;
        EXPECT_EQ(outcome, CacheOutcome::Hit);
        expectSame(*third, *direct);

        // Another file at the same path (its identity moved on with the write): decoded again.
        writeAll(file, readAll(fixture("tone_48000_stereo.ogg")));
        auto fourth = loadSoundCached(file, error, how, &outcome);
        ASSERT_TRUE(fourth) << error;
        EXPECT_EQ(outcome, CacheOutcome::Written);
        EXPECT_EQ(fourth->sourceFrequency, 48000);

        // A file that does not decode: its error, and no entry.
        const fs::path bad = dir / "bad.ogg";
        writeAll(bad, "OggS but nothing after");
        EXPECT_FALSE(loadSoundCached(bad, error, how, &outcome));
        EXPECT_EQ(outcome, CacheOutcome::Uncached);
        EXPECT_NE(error.find("bad.ogg"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(SoundCache::pathFor(bad, how)));
        EXPECT_FALSE(loadSoundCached(dir / "missing.ogg", error, how, &outcome));
        EXPECT_NE(error.find("missing.ogg"), std::string::npos) << error;
    }
}

// Damaged, forged and foreign entries are refused with the reason; the load decodes the file and
// rewrites the entry.
TEST(SoundCache, DamagedEntriesAreRefusedAndRewritten) {
    const fs::path file = test::dataDir() / "content" / "tone.ogg";
    writeAll(file, readAll(fixture("tone_22050_mono.ogg")));
    std::string error;
    const auto direct = SoundClip::fromFile(file, error, SoundClip::Load::Decode);
    ASSERT_TRUE(direct) << error;
    CacheSource made;
    made.stamp.size = fs::file_size(file);
    const std::string sound = SoundCache::serialize(*direct, SoundClip::Load::Decode, made);
    auto field = [](std::string& e, std::size_t at, std::uint32_t v) {
        std::memcpy(e.data() + at, &v, 4);
        SoundCache::reseal(e);
    };
    const std::size_t payload = SoundCache::kHeaderSize;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", [](std::string& e) { e.resize(e.size() - 10); }, "wrong size"},
        {"a byte flipped", [](std::string& e) { e[e.size() / 2] = char(e[e.size() / 2] ^ 0x04); }, "checksum"},
        {"another format version", [&](std::string& e) { field(e, 8, SoundCache::kFormatVersion + 1); }, "format version"},
        {"made for streaming", [&](std::string& e) { field(e, 12, 1); }, "another way of loading"},
        {"a sample count past the entry", [&](std::string& e) {
             const std::size_t captionBytes = direct->caption.size(), at = payload + 16 + (captionBytes + 3) / 4 * 4;
             field(e, at, 0x7ffffffe);
         }, "sample count"},
        {"a length that is not the samples'", [&](std::string& e) {
             const float longer = direct->length + 1;
             std::memcpy(e.data() + payload, &longer, 4);
             SoundCache::reseal(e);
         }, "do not match the length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string entry = sound;
        c.damage(entry);
        std::string reason;
        EXPECT_FALSE(SoundCache::read(reinterpret_cast<const std::uint8_t*>(entry.data()), entry.size(), file,
                                      SoundClip::Load::Decode, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;

        writeAll(SoundCache::pathFor(file, SoundClip::Load::Decode), entry);
        CacheOutcome outcome;
        auto clip = loadSoundCached(file, error, SoundClip::Load::Decode, &outcome);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(outcome, CacheOutcome::Rewritten);
        expectSame(*clip, *direct);
    }
    // Every cut of a sound entry is refused, resealed or not.
    for (std::size_t n = 0; n < sound.size(); n += 97) {
        std::string cut = sound.substr(0, n);
        SoundCache::reseal(cut);
        std::string reason;
        EXPECT_FALSE(SoundCache::read(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size(), file,
                                      SoundClip::Load::Decode, reason))
            << n;
    }
}
