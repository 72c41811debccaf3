// The game's progress-file reader and writer against an independent implementation of the same
// record stream (nrbf_peer.h): each reads what the other writes, and both refuse the same
// damaged forms of a known-good file.
#include <gtest/gtest.h>

#include "quest/level_data.h"
#include "reliability/nrbf_peer.h"

namespace {

using namespace std::string_literals;

// A 3-level record as the format's own writer produces it (library "GameCore", stars 3,0,0,
// levels 1 and 2 open).
const unsigned char kExample[] = {
    0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x0C, 0x02, 0x00, 0x00, 0x00, 0x3F, 0x47, 0x61, 0x6D, 0x65, 0x43, 0x6F, 0x72, 0x65, 0x2C,
    0x20, 0x56, 0x65, 0x72, 0x73, 0x69, 0x6F, 0x6E, 0x3D, 0x31, 0x2E, 0x30, 0x2E, 0x30, 0x2E, 0x30,
    0x2C, 0x20, 0x43, 0x75, 0x6C, 0x74, 0x75, 0x72, 0x65, 0x3D, 0x6E, 0x65, 0x75, 0x74, 0x72, 0x61,
    0x6C, 0x2C, 0x20, 0x50, 0x75, 0x62, 0x6C, 0x69, 0x63, 0x4B, 0x65, 0x79, 0x54, 0x6F, 0x6B, 0x65,
    0x6E, 0x3D, 0x6E, 0x75, 0x6C, 0x6C, 0x05, 0x01, 0x00, 0x00, 0x00, 0x09, 0x4C, 0x65, 0x76, 0x65,
    0x6C, 0x44, 0x61, 0x74, 0x61, 0x04, 0x00, 0x00, 0x00, 0x05, 0x53, 0x74, 0x61, 0x72, 0x73, 0x09,
    0x68, 0x69, 0x67, 0x68, 0x53, 0x63, 0x6F, 0x72, 0x65, 0x06, 0x4C, 0x65, 0x76, 0x65, 0x6C, 0x73,
    0x16, 0x49, 0x73, 0x47, 0x61, 0x6D, 0x65, 0x53, 0x74, 0x61, 0x72, 0x74, 0x65, 0x64, 0x46, 0x69,
    0x72, 0x73, 0x74, 0x54, 0x69, 0x6D, 0x65, 0x07, 0x00, 0x07, 0x00, 0x08, 0x08, 0x01, 0x01, 0x02,
    0x00, 0x00, 0x00, 0x09, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x04, 0x00, 0x00,
    0x00, 0x00, 0x0F, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x08, 0x03, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00,
    0x00, 0x01, 0x01, 0x01, 0x00, 0x0B};
// At 63 characters this matches the length byte 0x3F at offset 22 of kExample, so the writers can
// reproduce those bytes only when given exactly this name.
constexpr std::string_view kGameCore = "GameCore, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// The size is passed explicitly because the stream is full of zero bytes, the first one at offset
// 0. Built from the pointer alone, the string would end there and be empty. The result holds 214
// bytes.
std::string example() { return std::string(reinterpret_cast<const char*>(kExample), sizeof kExample); }

// The values are matched by position, not by name, so they must stay in the order in which
// peer::Progress takes them.
peer::Progress toPeer(const LevelData& d) {
    return {d.Stars, d.highScore, d.Levels, d.IsGameStartedFirstTime};
}

// The reverse of toPeer, so that a record the peer decoded can be compared with LevelData's own
// equality.
LevelData toGame(const peer::Progress& p) {
    LevelData d;
    d.Stars = p.stars;
    d.highScore = p.highScore;
    d.Levels = p.levels;
    d.IsGameStartedFirstTime = p.firstTime;
    return d;
}

// Records of the shapes the game writes: empty, a fresh world, part played, a long world, and a
// library name long enough to need a two-byte length.
std::vector<std::pair<LevelData, std::string>> records() {
    std::vector<std::pair<LevelData, std::string>> out;
    out.push_back({LevelData{}, std::string(level_data::kLibraryName)});
    out.push_back({LevelData{{0, 0, 0, 0, 0}, 0, {true, false, false, false, false}, true},
                   std::string(level_data::kLibraryName)});
    out.push_back({LevelData{{3, 2, 1, 0}, 0, {true, true, true, true}, false}, std::string(level_data::kLibraryName)});
    LevelData big;
    // 300 entries (0x12C) do not fit in one byte, so a reader or writer that handles only the low
    // byte of an array length fails here. The stars cycle through 0 to 3 and the first 150 levels
    // are open.
    for (int i = 0; i < 300; ++i) {
        big.Stars.push_back(i % 4);
        big.Levels.push_back(i < 150);
    }
    // A negative score shows that the sign survives in both directions.
    big.highScore = -7;
    out.push_back({big, std::string(level_data::kLibraryName)});
    // The name is 204 bytes: 200 letters, a comma, a space and one accented letter that takes two
    // bytes in UTF-8. Its length is therefore stored as 0xCC 0x01 (76 + 1 * 128), and it has to
    // count bytes, not characters.
    out.push_back({LevelData{{1}, 0, {true}, false}, std::string(200, 'L') + ", \xC3\xA9"});
    return out;
}

TEST(ProgressPeerTest, EachReadsWhatTheOtherWrites) {
    for (const auto& [record, library] : records()) {
        SCOPED_TRACE(testing::Message() << record.Stars.size() << " levels, library of " << library.size() << " bytes");
        const std::string gameBytes = level_data::write(record, library);
        const peer::Decoded d = peer::decode(gameBytes);
        // Stops here on a refusal, since the next line dereferences the optional.
        ASSERT_TRUE(d.progress) << d.error;
        EXPECT_EQ(*d.progress, toPeer(record));
        EXPECT_EQ(d.library, library);

        const std::string peerBytes = peer::encode(toPeer(record), library);
        const level_data::ReadResult r = level_data::read(peerBytes);
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(*r.data, record);
        EXPECT_EQ(r.library, library);
        // Both lay the stream out the same way.
        EXPECT_EQ(gameBytes, peerBytes);
    }
}

TEST(ProgressPeerTest, KnownGoodStreamAndEveryPrefixOfIt) {
    const std::string good = example();
    const LevelData expected{{3, 0, 0}, 0, {true, true, false}, false};
    // Both writers are held to fixed bytes here, so a mistake they share, which would pass when
    // they are only compared with each other, still shows up.
    EXPECT_EQ(peer::encode(toPeer(expected), kGameCore), good);
    EXPECT_EQ(level_data::write(expected, kGameCore), good);
    const peer::Decoded d = peer::decode(good);
    ASSERT_TRUE(d.progress) << d.error;
    EXPECT_EQ(toGame(*d.progress), expected);
    // Runs from the empty input up to 213 bytes, where just the end marker is missing. The whole
    // stream is left out because it has to be accepted.
    for (std::size_t n = 0; n < good.size(); ++n) {
        EXPECT_FALSE(peer::decode(good.substr(0, n)).progress) << "prefix of " << n;
        EXPECT_FALSE(level_data::read(good.substr(0, n)).data) << "prefix of " << n;
    }
}

TEST(ProgressPeerTest, BothRefuseTheSameDamage) {
    // Byte offsets of the known-good stream (see the layout: header 0..16, library 17..85,
    // class 86..162, member values 163..177, Stars array 178..199, Levels array 200..212, end).
    struct Case {
        const char* what;
        std::size_t at;
        // The replacement has the same length as what it overwrites, so the offsets after it stay
        // valid. Numbers are stored low byte first, which is why one byte at offset 1 is enough to
        // turn root id 1 into 0 or 3.
        std::string bytes;  // replaces as many bytes at `at`
    };
    // The s suffix matters for values such as "\x00"s: it keeps the zero byte, where a plain
    // literal converted to a string would be empty and replace nothing. The two-byte name length
    // FF 7F reads as 127 + 127 * 128 = 16383, far beyond the 214 bytes of the stream.
    const Case cases[] = {
        {"header record type", 0, "\x01"s},
        {"major version 2", 9, "\x02"s},
        {"root id 0", 1, "\x00"s},
        {"root names an array", 1, "\x03"s},
        {"library id 0", 18, "\x00"s},
        {"library name length past the end", 22, "\xFF\x7F"s},
        {"library name not UTF-8", 23, "\xFF"s},
        {"class named otherwise", 92, "X"s},
        {"three members", 101, "\x03"s},
        {"member name changed", 106, "X"s},
        {"member type past PrimitiveArray", 151, "\x08"s},
        {"Stars as Int64 elements", 155, "\x09"s},
        {"class names no library", 159, "\x05"s},
        {"class id equals the library id", 87, "\x02"s},
        {"Stars refers to the class", 164, "\x01"s},
        {"Stars refers to the library", 164, "\x02"s},
        {"Stars refers to the Boolean array", 164, "\x04"s},
        {"Stars held inline as a null", 163, "\x0A"s},
        {"first-time flag not 0 or 1", 177, "\x02"s},
        {"array length negative", 183, "\xFF\xFF\xFF\xFF"s},
        {"array length past the end", 183, "\x00\x00\x01\x00"s},
        {"duplicate array ids", 201, "\x03"s},
        {"level flag not 0 or 1", 210, "\x02"s},
        {"Levels array shorter", 205, "\x02"s},
        {"record type 0x12", 178, "\x12"s},
        {"no end marker", 213, "\x0A"s},
    };
    const std::string good = example();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the intact stream, so a refusal comes from this case's damage alone.
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        // Catches a case whose bytes equal those already at its offset. Such a stream would be
        // undamaged, and the readers would rightly accept it.
        ASSERT_NE(bad, good);
        EXPECT_FALSE(peer::decode(bad).progress);
        EXPECT_FALSE(level_data::read(bad).data);
    }
    // A byte after the end marker.
    EXPECT_FALSE(peer::decode(good + '\x0B').progress);
    // The extra byte is itself an end marker, so a reader has to check that the input ends after
    // the first one, not merely that its last byte is 0x0B.
    EXPECT_FALSE(level_data::read(good + '\x0B').data);
}

}  // namespace
