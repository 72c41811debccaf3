// Sound clips: the shipped WAV files decode into the engine's format with the length of their
// data; a file that does not decode is an error naming the file, and a scene using it does not
// load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/audio/audio_source.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/loader.h"

using namespace pw;
namespace fs = std::filesystem;

namespace {

// A minimal PCM WAV file in memory.
std::string wav(int rate, int channels, int bits, int frames) {
    auto le = [](std::string& s, unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
    };
    const int block = channels * bits / 8;
    std::string data(std::size_t(frames * block), '\0');
    std::string s = "RIFF";
    le(s, unsigned(36 + data.size()), 4);
    s += "WAVEfmt ";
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

class SoundClipTest : public ::testing::Test {
protected:
    SoundClipTest() {
        if (const char* c = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(c);
    }
    fs::path scratch() {
        fs::path d = fs::temp_directory_path() / ("pawprint-sound-" + std::to_string(::getpid()));
        fs::create_directories(d / "sounds");
        return d;
    }
    ~SoundClipTest() override {
        std::error_code ec;
        fs::remove_all(fs::temp_directory_path() / ("pawprint-sound-" + std::to_string(::getpid())), ec);
    }
    Engine e;
};

}  // namespace

TEST_F(SoundClipTest, ShippedSoundsDecodeWithTheLengthOfTheirData) {
    struct Case {
        const char* name;
        float length;
    };
    for (Case c : {Case{"bark", 0.40f}, Case{"click", 0.05f}, Case{"chime", 0.80f}}) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto clip = loadAsset<SoundClip>(c.name, why);
        ASSERT_TRUE(clip) << why;
        EXPECT_NEAR(clip->length, c.length, 1e-3);
        EXPECT_EQ(clip->sourceChannels, 1);
        // Converted to stereo at the engine's rate, whatever the file had.
        EXPECT_NEAR(double(clip->frames()), double(c.length) * SoundClip::kFrequency, 64.0);
        bool audible = false;
        for (auto s : clip->samples) audible |= s != 0;
        EXPECT_TRUE(audible);
    }
}

TEST_F(SoundClipTest, FormatsConvertAndLengthsComeFromTheData) {
    struct Case {
        int rate, channels, bits, frames;
        float length;
    };
    for (Case c : {Case{22050, 1, 16, 11025, 0.5f}, Case{48000, 2, 16, 24000, 0.5f}, Case{8000, 1, 8, 2000, 0.25f},
                   Case{44100, 2, 16, 0, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz " + std::to_string(c.channels) + " ch " + std::to_string(c.bits) + " bit");
        std::string bytes = wav(c.rate, c.channels, c.bits, c.frames);
        std::string why;
        auto clip = SoundClip::fromWav(bytes.data(), bytes.size(), why);
        ASSERT_TRUE(clip) << why;
        EXPECT_NEAR(clip->length, c.length, 1e-4);
        EXPECT_NEAR(double(clip->frames()), double(c.length) * SoundClip::kFrequency, 64.0);
    }
}

TEST_F(SoundClipTest, AFileThatDoesNotDecodeIsAnErrorNamingIt) {
    fs::path dir = scratch();
    std::string good = wav(22050, 1, 16, 100);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"text", "this is not a sound"},
        {"truncated", good.substr(0, 30)},
        {"badformat", [&] {
             std::string s = good;
             s[20] = char(0x55);  // an unknown sample encoding
             return s;
         }()},
        {"empty", ""},
    };
    for (const auto& c : cases) std::ofstream(dir / "sounds" / (std::string(c.name) + ".wav"), std::ios::binary) << c.bytes;
    e.setContentDir(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(loadAsset<SoundClip>(c.name, why));
        EXPECT_NE(why.find((dir / "sounds" / (std::string(c.name) + ".wav")).string()), std::string::npos) << why;
        EXPECT_NE(why.find("not a WAV file SDL can decode"), std::string::npos) << why;
    }

    // A scene naming such a clip does not load, and says where.
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "text"}]}]})"), "speakers.json");
    EXPECT_FALSE(staged);
    ASSERT_FALSE(loader.errorTexts().empty());
    const std::string text = loader.errorTexts().front();
    EXPECT_NE(text.find("speakers.json: /objects/0/components/0/clip"), std::string::npos) << text;
    EXPECT_NE(text.find("text.wav"), std::string::npos) << text;
}
