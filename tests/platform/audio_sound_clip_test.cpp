// Sound clips: the shipped Ogg Vorbis effects decode into the engine's format with the length of
// their data, music tracks load streamed with their length, captions come from the files; other
// rates and channel counts convert; a file that does not decode is an error naming the file and
// the fault, and a scene using it does not load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/ogg_reader.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/loader.h"

using namespace pw;
namespace fs = std::filesystem;

namespace {

// A minimal PCM WAV file in memory.
std::string wav(int rate, int channels, int bits, int frames) {
    // Appends the low byte first whatever the host's byte order is: le(s, 22050, 4), with 22050
    // being 0x5622, adds 22 56 00 00.
    auto le = [](std::string& s, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    // Bytes of one frame over all channels: 2 channels of 16 bits give 4, so 24000 frames need
    // 96000 data bytes.
    const int block = channels * bits / 8;
    std::string data(std::size_t(frames * block), '\0');
    std::string s = "RIFF";
    // The RIFF size leaves out its own first eight bytes: 4 for "WAVE", 24 for the fmt chunk with
    // its header and 8 for the data header make 36, plus the samples.
    le(s, unsigned(36 + data.size()), 4);
    s += "WAVEfmt ";
    // The fmt body is 16 bytes long, and the 1 after it is the tag for plain PCM.
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, unsigned(channels), 2);
    le(s, unsigned(rate), 4);
    le(s, unsigned(rate * block), 4);
    le(s, unsigned(block), 2);
    le(s, unsigned(bits), 2);
    s += "data";
    le(s, unsigned(data.size()), 4);
    return s + data;
}

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty string,
// which the page count assertion in the error test would then report.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Small Ogg Vorbis files made with oggenc: a 0.5 s 440 Hz tone at 22050 Hz mono (captioned
// "A test tone") and a 0.25 s tone at 48000 Hz stereo.
fs::path fixture(const char* name) { return fs::path(PAWPRINT_REGRESSIONS_DIR).parent_path() / "sounds" / name; }

// Byte offsets of the pages of an Ogg file.
std::vector<std::size_t> pageStarts(const std::string& ogg) {
    // Goes by the "OggS" capture pattern and reads no page lengths, so it relies on those four
    // bytes not turning up inside a fixture's packet data.
    std::vector<std::size_t> out;
    for (std::size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1)) out.push_back(at);
    return out;
}

// Gives each test an engine of its own. Files a test writes go under scratch(), which the
// destructor clears away even when an assertion ended the test early.
class SoundClipTest : public ::testing::Test {
protected:
    // Without the variable the engine keeps its own default content folder.
    SoundClipTest() {
        if (const char* c = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(c);
    }
    // The process id keeps test processes running side by side out of each other's files. Folders
    // that already exist are no error, so repeated calls are fine.
    fs::path scratch() {
        fs::path d = fs::temp_directory_path() / ("pawprint-sound-" + std::to_string(::getpid()));
        fs::create_directories(d / "sounds");
        fs::create_directories(d / "music");
        return d;
    }
    // The error_code overload reports failure without throwing from a destructor, and a folder
    // that was never made is no error either. The path must stay the same as the one scratch()
    // builds.
    ~SoundClipTest() override {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("pawprint-sound-" + std::to_string(::getpid())), ec);
    }
    Engine e;
};

}  // namespace

TEST_F(SoundClipTest, ShippedEffectsDecodeAndMusicLoadsStreamed) {
    for (const char* name : {"bark", "bark_small", "growl", "howl", "whine", "bleat", "goat_bleat", "moo", "cluck", "roar",
                             "wolf_howl", "snake_hiss", "bird_chirp", "step_grass", "step_wood", "splash", "eat", "drink",
                             "hit", "click", "chime", "coin", "success", "failure", "unlock"}) {
        SCOPED_TRACE(name);
        std::string why;
        auto clip = loadAsset<SoundClip>(name, why);
        ASSERT_TRUE(clip) << why;
        EXPECT_FALSE(clip->streamed);
        EXPECT_GT(clip->length, 0.04f);
        EXPECT_LT(clip->length, 4.0f);
        EXPECT_EQ(clip->sourceFrequency, SoundClip::kFrequency);
        // A frame is one left and right pair, so the count follows from the length and the
        // engine's rate alone; 2 frames are allowed for rounding.
        EXPECT_NEAR(double(clip->frames()), double(clip->length) * SoundClip::kFrequency, 2.0);
        // A file could decode to silence and still have the right length, so at least one sample
        // must pass 1000, about 3% of full scale.
        bool audible = false;
        for (auto s : clip->samples) audible |= std::abs(int(s)) > 1000;
        EXPECT_TRUE(audible);
    }
    // A streamed clip holds no samples, yet its length must be known at load. The parent folder
    // check proves that the name was found under music and not under sounds.
    for (const char* name : {"menu", "village", "city"}) {
        SCOPED_TRACE(name);
        std::string why;
        auto clip = loadAsset<SoundClip>(name, why);
        ASSERT_TRUE(clip) << why;
        EXPECT_TRUE(clip->streamed) << "music is played from its file";
        EXPECT_TRUE(clip->samples.empty());
        EXPECT_EQ(clip->sourceChannels, 2);
        EXPECT_GE(clip->length, 30.0f);
        EXPECT_LE(clip->length, 60.0f);
        EXPECT_EQ(fs::path(clip->file).parent_path().filename(), "music");
    }
    struct Caption {
        const char* clip;
        const char* text;
    };
    // The empty texts matter as much as the others: a sound without a caption must load with an
    // empty one, not with its name or a default.
    for (Caption c : {Caption{"howl", "A dog howls"}, Caption{"growl", "Growling"}, Caption{"roar", "A big cat roars"},
                      Caption{"bark", ""}, Caption{"click", ""}}) {
        std::string why;
        EXPECT_EQ(loadAsset<SoundClip>(c.clip, why)->caption, c.text) << c.clip;
    }
}

TEST_F(SoundClipTest, OtherRatesAndChannelsConvertAndLengthsComeFromTheData) {
    struct OggCase {
        const char* file;
        int rate, channels;
        float length;
        const char* caption;
    };
    for (OggCase c : {OggCase{"tone_22050_mono.ogg", 22050, 1, 0.5f, "A test tone"},
                      OggCase{"tone_48000_stereo.ogg", 48000, 2, 0.25f, ""}}) {
        SCOPED_TRACE(c.file);
        std::string why;
        auto clip = SoundClip::fromFile(fixture(c.file), why);
        ASSERT_TRUE(clip) << why;
        EXPECT_EQ(clip->sourceFrequency, c.rate);
        EXPECT_EQ(clip->sourceChannels, c.channels);
        EXPECT_NEAR(clip->length, c.length, 1e-4);
        EXPECT_EQ(clip->caption, c.caption);
        // The expected count uses the engine's rate, not the file's: the 22050 Hz tone holds 11025
        // frames of its own, but is compared with 0.5 * kFrequency.
        EXPECT_NEAR(double(clip->frames()), double(c.length) * SoundClip::kFrequency, 2.0);
        // The tone is there at its level, on both sides.
        int peakL = 0, peakR = 0;
        // Samples alternate left, right. Measuring both sides shows that a mono file is copied to
        // each and not left on one.
        for (std::size_t f = 0; f < clip->frames(); ++f) {
            peakL = std::max(peakL, std::abs(int(clip->samples[2 * f])));
            peakR = std::max(peakR, std::abs(int(clip->samples[2 * f + 1])));
        }
        // The tones peak at half of full scale, 16384 of 32768. The margin accepts 13884 to 18884,
        // room for lossy coding and rate conversion.
        EXPECT_NEAR(peakL, 16384, 2500);
        EXPECT_NEAR(peakR, 16384, 2500);
        // Streamed, the same file gives the same length and no samples.
        auto streamed = SoundClip::fromFile(fixture(c.file), why, SoundClip::Load::Stream);
        ASSERT_TRUE(streamed) << why;
        EXPECT_FLOAT_EQ(streamed->length, clip->length);
        EXPECT_TRUE(streamed->samples.empty());
    }

    struct WavCase {
        int rate, channels, bits, frames;
        float length;
    };
    // Lengths are frames over rate, such as 2000 / 8000 = 0.25 s. The last case has a header and
    // no frames: it must load as a clip of length 0, not fail.
    for (WavCase c : {WavCase{22050, 1, 16, 11025, 0.5f}, WavCase{48000, 2, 16, 24000, 0.5f}, WavCase{8000, 1, 8, 2000, 0.25f},
                      WavCase{44100, 2, 16, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " + std::to_string(c.bits) + " bit");
        std::string bytes = wav(c.rate, c.channels, c.bits, c.frames);
        std::string why;
        auto clip = SoundClip::fromMemory(bytes.data(), bytes.size(), why);
        ASSERT_TRUE(clip) << why;
        EXPECT_NEAR(clip->length, c.length, 1e-4);
        EXPECT_NEAR(double(clip->frames()), double(c.length) * SoundClip::kFrequency, 64.0);
    }
}

TEST_F(SoundClipTest, AFileThatDoesNotDecodeIsAnErrorNamingItAndTheFault) {
    const std::string good = readAll(fixture("tone_22050_mono.ogg"));
    const std::vector<std::size_t> pages = pageStarts(good);
    // The cases below index pages[2] and pages.back(), so fewer pages would read out of range or
    // cut in the wrong place.
    ASSERT_GE(pages.size(), 3u);
    // Works on its own copy and recomputes the page checksums, so that the damage gets past the
    // checksum test and reaches the check of the packets.
    auto resealed = [](std::string s) {
        ogg::fixPageCrcs(reinterpret_cast<std::uint8_t*>(s.data()), s.size());
        return s;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    // The two cuts fail differently. Dropping 100 bytes leaves the last page incomplete; cutting
    // at pages.back() leaves whole pages with valid checksums, but none of them marks the end of
    // the stream.
    const std::vector<Case> cases = {
        {"text", "this is not a sound", "not an Ogg Vorbis or WAV file"},
        {"empty", "", "not an Ogg Vorbis or WAV file"},
        {"cut_mid_page", good.substr(0, good.size() - 100), "truncated: the page at byte"},
        {"cut_at_page", good.substr(0, pages.back()), "truncated: the last page does not end the stream"},
        {"flipped_byte", [&] {
             // XOR with a nonzero value is sure to change the byte, and the page is deliberately
             // not resealed.
             std::string s = good;
             s[pages[2] + 60] = char(s[pages[2] + 60] ^ 0x5a);
             return s;
         }(), "fails its checksum"},
        {"trailing_bytes", good + "OggS and more", "bytes after the end of the stream"},
        {"two_streams", good + good, "bytes after the end of the stream"},
        // Well-formed pages whose packets are no Vorbis stream.
        {"not_vorbis", resealed([&] {
             // The first page has a 27-byte header and one segment entry, then the packet's type
             // byte, so "vorbis" starts at 29. "banana" is also six letters and keeps every size
             // intact.
             std::string s = good;
             s.replace(pages[0] + 29, 6, "banana");
             return s;
         }()), "not an Ogg Vorbis file"},
        {"bad_wav", wav(22050, 1, 16, 100).substr(0, 30), "not a WAV file SDL can decode"},
    };
    fs::path dir = scratch();
    // The WAV case gets the .ogg extension too, so its reason shows that the kind of file is
    // judged by its bytes.
    for (const auto& c : cases) std::ofstream(dir / "sounds" / (std::string(c.name) + ".ogg"), std::ios::binary) << c.bytes;
    // Above the size limit: refused before a byte is read (a sparse file, so nothing is written).
    {
        // The stream is a temporary that closes at the end of this statement, so the good bytes
        // are written before the file grows to one byte over the limit.
        std::ofstream(dir / "sounds" / "huge.ogg", std::ios::binary) << good;
        fs::resize_file(dir / "sounds" / "huge.ogg", ogg::kMaxFileBytes + 1);
    }
    // A complete WAV, which the test above accepts as a sound; here the music folder alone makes
    // it an error.
    std::ofstream(dir / "music" / "tune.ogg", std::ios::binary) << wav(22050, 1, 16, 100);
    e.setContentDir(dir);
    // Loads by bare name, as a scene would, and wants both the full path and the reason in the
    // message.
    auto expectError = [&](const std::string& name, const fs::path& file, const std::string& reason) {
        SCOPED_TRACE(name);
        std::string why;
        EXPECT_FALSE(loadAsset<SoundClip>(name, why));
        EXPECT_NE(why.find(file.string()), std::string::npos) << why;
        EXPECT_NE(why.find(reason), std::string::npos) << why;
    };
    for (const auto& c : cases) expectError(c.name, dir / "sounds" / (std::string(c.name) + ".ogg"), c.reason);
    expectError("huge", dir / "sounds" / "huge.ogg", "is larger than");
    expectError("tune", dir / "music" / "tune.ogg", "music must be an Ogg Vorbis file");

    // A scene naming such a clip does not load, and says where.
    Loader loader;
    // The clip "text" is the undecodable file written above. Staging has to fail as a whole, and
    // the error must point to the clip field inside the JSON.
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "text"}]}]})"), "speakers.json");
    EXPECT_FALSE(staged);
    ASSERT_FALSE(loader.errorTexts().empty());
    const std::string text = loader.errorTexts().front();
    EXPECT_NE(text.find("speakers.json: /objects/0/components/0/clip"), std::string::npos) << text;
    EXPECT_NE(text.find("text.ogg"), std::string::npos) << text;
}
