// The progress file's bytes: the writer against a known 3-level file, round trips, and the
// reader's refusal of every malformed shape (each with the reason it gives).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quest/level_data.h"

namespace {

// A 3-level record (Stars 3,0,0; Levels on,on,off) from a library named
// "GameCore, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", as the format's own
// serializer writes it.
const char* const kThreeLevelsHex =
    "00 01 00 00 00 FF FF FF FF 01 00 00 00 00 00 00"
    "00 0C 02 00 00 00 3F 47 61 6D 65 43 6F 72 65 2C"
    "20 56 65 72 73 69 6F 6E 3D 31 2E 30 2E 30 2E 30"
    "2C 20 43 75 6C 74 75 72 65 3D 6E 65 75 74 72 61"
    "6C 2C 20 50 75 62 6C 69 63 4B 65 79 54 6F 6B 65"
    "6E 3D 6E 75 6C 6C 05 01 00 00 00 09 4C 65 76 65"
    "6C 44 61 74 61 04 00 00 00 05 53 74 61 72 73 09"
    "68 69 67 68 53 63 6F 72 65 06 4C 65 76 65 6C 73"
    "16 49 73 47 61 6D 65 53 74 61 72 74 65 64 46 69"
    "72 73 74 54 69 6D 65 07 00 07 00 08 08 01 01 02"
    "00 00 00 09 03 00 00 00 00 00 00 00 09 04 00 00"
    "00 00 0F 03 00 00 00 03 00 00 00 08 03 00 00 00"
    "00 00 00 00 00 00 00 00 0F 04 00 00 00 03 00 00"
    "00 01 01 01 00 0B";
// The name spelled in the hex above from offset 0x17: 63 characters, so its length byte at 0x16 is
// 0x3F. The two must change together, or the byte comparison with the writer's output fails.
const char* const kGameCore = "GameCore, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// Turns hex text into raw bytes by pairing digits: `hi` holds the first digit of a pair, or -1
// when none is pending. "3F" gives 3 * 16 + 15 = 63. Empty text gives an empty string, which the
// cases that only remove bytes rely on.
std::string fromHex(std::string_view hex) {
    std::string out;
    int hi = -1;
    for (char c : hex) {
        int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        // Other characters are skipped without touching `hi`, so spaces may stand wherever they
        // help reading. A typing slip such as "0G" is not reported; it shifts the pairing of the
        // digits after it.
        if (v < 0) continue;
        if (hi < 0) hi = v;
        else out.push_back(char(hi * 16 + v)), hi = -1;
    }
    // A digit still pending here is dropped, so an odd number of digits loses the last one.
    return out;
}

// Decoded once, on the first call, and kept for the whole run. The string views taken of it stay
// valid for that reason, and a test that wants changed bytes has to copy it first.
const std::string& threeLevels() {
    static const std::string bytes = fromHex(kThreeLevelsHex);
    return bytes;
}

// The values encoded in the hex file. `highScore` and `IsGameStartedFirstTime` keep their
// defaults, which must be 0 and false, because the file holds zero bytes for both.
LevelData threeLevelRecord() {
    LevelData d;
    d.Stars = {3, 0, 0};
    d.Levels = {true, true, false};
    return d;
}

}  // namespace

// Checks the two directions separately against fixed bytes. A round trip alone would pass if
// writer and reader shared the same mistake.
TEST(LevelDataTest, TheWriterReproducesTheThreeLevelFileAndTheReaderItsValues) {
    // Guards the hex table itself: 136 bytes of frame, 63 of library name and 5 for each of 3
    // levels make 214.
    ASSERT_EQ(threeLevels().size(), 214u);
    EXPECT_EQ(level_data::write(threeLevelRecord(), kGameCore), threeLevels());

    level_data::ReadResult r = level_data::read(threeLevels());
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(*r.data, threeLevelRecord());
    EXPECT_EQ(r.library, kGameCore);

    // The game's own library record: same length of name, so the same size, and any name reads.
    const std::string own = level_data::write(threeLevelRecord());
    ASSERT_EQ(own.size(), 214u);
    // The name starts at 0x17 = 23: a 17-byte header, the record type, a 4-byte id and the
    // one-byte length come before it.
    EXPECT_EQ(own.substr(0x17, level_data::kLibraryName.size()), level_data::kLibraryName);
    EXPECT_EQ(level_data::read(own).library, level_data::kLibraryName);
}

// Cuts the file at each length from 0 to 213, so the end falls inside each field in turn. The last
// prefix lacks just the final 0x0B byte and must still be refused.
TEST(LevelDataTest, EveryTruncatedPrefixIsRefused) {
    for (std::size_t n = 0; n < threeLevels().size(); ++n) {
        level_data::ReadResult r = level_data::read(std::string_view(threeLevels()).substr(0, n));
        EXPECT_FALSE(r.data) << "prefix of " << n << " bytes";
        EXPECT_FALSE(r.error.empty()) << n;
    }
}

// Writes each record and reads it back, covering the limits of counts, values and name lengths.
TEST(LevelDataTest, RecordsComeBackAsWritten) {
    struct Case {
        const char* what;
        LevelData data;
        std::string library;
    };
    LevelData big;
    // Both lists get the same count, since the reader refuses a file whose two arrays differ in
    // length.
    big.Stars.assign(std::size_t(level_data::kMaxLevels), 3);
    big.Levels.assign(std::size_t(level_data::kMaxLevels), true);
    LevelData odd;
    // The smallest Int32 is built by subtraction because the literal 2147483648 does not fit a
    // 32-bit int.
    odd.Stars = {-1, 2147483647, -2147483647 - 1};
    odd.Levels = {false, true, false};
    odd.highScore = -7;
    odd.IsGameStartedFirstTime = true;
    const Case cases[] = {
        {"no levels", LevelData{}, std::string(level_data::kLibraryName)},
        {"one level", LevelData{{0}, 0, {true}, false}, std::string(level_data::kLibraryName)},
        {"the most levels a world may have", big, std::string(level_data::kLibraryName)},
        {"extreme values", odd, std::string(level_data::kLibraryName)},
        // 200 bytes of name need a two-byte length; non-ASCII UTF-8 is kept as it is.
        {"a long library name", threeLevelRecord(), std::string(200, 'n')},
        {"a UTF-8 library name", threeLevelRecord(), "Pfötchen, Version=0.0.0.0 \xE2\x82\xAC \xF0\x9F\x90\xBE"},
        {"an empty library name", threeLevelRecord(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = level_data::write(c.data, c.library);
        level_data::ReadResult r = level_data::read(bytes);
        // Stops the whole test on a failed read, as the next line dereferences `data`; the cases
        // after it do not run then.
        ASSERT_TRUE(r.data) << r.error;
        EXPECT_EQ(*r.data, c.data);
        EXPECT_EQ(r.library, c.library);
    }
    // 136 bytes of frame, the name, 5 bytes a level (a 63-byte name keeps a 1-byte length).
    EXPECT_EQ(level_data::write(big).size(), 136u + 63u + 5u * std::size_t(level_data::kMaxLevels));
    // The length is stored seven bits at a time, lowest first, with the top bit set while more
    // follow. 200 is 1 * 128 + 72, so the bytes are 0x48 + 0x80 = 0xC8 and then 0x01. The 63-byte
    // names fit in one byte.
    EXPECT_EQ(level_data::write(threeLevelRecord(), std::string(200, 'n')).substr(0x16, 2), "\xC8\x01");
}

// Other layouts the format allows: members listed in another order, other positive ids, the
// arrays in the other order.
TEST(LevelDataTest, AnyConsistentIdsAndOrdersAreRead) {
    // Ids: library 7, class 9, arrays 20 (Stars) and 30 (Levels), the Levels array first.
    std::string b = fromHex(
        "00 09 00 00 00 FF FF FF FF 01 00 00 00 00 00 00 00"
        "0C 07 00 00 00 01 58"
        "05 09 00 00 00 09 4C 65 76 65 6C 44 61 74 61 04 00 00 00"
        "06 4C 65 76 65 6C 73"                                        // Levels
        "16 49 73 47 61 6D 65 53 74 61 72 74 65 64 46 69 72 73 74 54 69 6D 65"  // IsGameStartedFirstTime
        "05 53 74 61 72 73"                                           // Stars
        "09 68 69 67 68 53 63 6F 72 65"                               // highScore
        "07 00 07 00  01 01 08 08  07 00 00 00"
        "09 1E 00 00 00  01  09 14 00 00 00  05 00 00 00"
        "0F 1E 00 00 00 02 00 00 00 01 01 00"
        "0F 14 00 00 00 02 00 00 00 08 02 00 00 00 00 00 00 00"
        "0B");
    // The values follow the order in which the class lists its members: Levels points to 0x1E =
    // 30, IsGameStartedFirstTime is 1, Stars points to 0x14 = 20 and highScore is 5. A reader that
    // assumed a fixed member order, or took the first array for Stars, would fail here.
    level_data::ReadResult r = level_data::read(b);
    ASSERT_TRUE(r.data) << r.error;
    EXPECT_EQ(r.data->Stars, (std::vector<std::int32_t>{2, 0}));
    EXPECT_EQ(r.data->Levels, (std::vector<bool>{true, false}));
    EXPECT_EQ(r.data->highScore, 5);
    EXPECT_TRUE(r.data->IsGameStartedFirstTime);
    EXPECT_EQ(r.library, "X");
}

// Each malformed shape, made by changing the 3-level file: bytes replaced at an offset (`cut`
// of them, or as many as the new bytes when -1), and the reason expected in the error.
TEST(LevelDataTest, MalformedFilesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        // Offset in the unchanged 214-byte file. Useful marks: 0x11 library record, 0x56 class
        // record, 0x65 member count, 0x97 binary types, 0x9B primitive types, 0xA3 member values,
        // 0xB2 Stars array, 0xC8 Levels array, 0xD5 end record. Integers are little-endian, so
        // replacing one byte at a mark changes the low byte of a small number.
        std::size_t at;
        const char* hex;  // the bytes put there
        int cut;          // bytes taken out at `at` (-1: as many as put in)
        // A part of the message that tells this refusal from the others, so a case cannot pass by
        // failing at some other check.
        const char* reason;
    };
    // An explicit `cut` is needed where the size changes. The duplicate name takes out 10 bytes,
    // the length and letters of "highScore", and puts in 6. With four Levels items claimed at
    // 0xCD, exactly 4 bytes remain, yet the file is refused because one of them must be the end
    // record. The length 0x2711 = 10001 must be refused for the cap, not for the bytes left.
    const Case cases[] = {
        // Header.
        {"wrong first byte", 0x00, "01", -1, "where the stream header was expected"},
        {"major version 2", 0x09, "02", -1, "version is 2.0"},
        {"minor version 1", 0x0D, "01", -1, "version is 1.1"},
        {"root id 0", 0x01, "00", -1, "the root id is 0"},
        {"negative root id", 0x01, "FF FF FF FF", -1, "the root id is -1"},
        {"root id names no object", 0x01, "05", -1, "the root id 5 names no object"},
        // Record types.
        {"undefined record type 0x12", 0x11, "12", -1, "0x12 is not a record type"},
        {"undefined record type 0x17", 0x56, "17", -1, "0x17 is not a record type"},
        {"a string record where the library goes", 0x11, "06", -1, "record type 0x06 where the library record"},
        {"a second library in place of the class", 0x56, "0C", -1, "where the LevelData class record"},
        {"an inline array in place of a reference", 0xA3, "0F", -1, "where the reference to \"Stars\""},
        {"a third array in place of the end", 0xD5, "0F", -1, "where the end of the stream"},
        // Length-prefixed strings.
        {"a length of more than five bytes", 0x16, "FF FF FF FF FF 01", 1, "does not fit in 31 bits"},
        {"a fifth length byte above 3 bits", 0x16, "FF FF FF FF 7F", 1, "does not fit in 31 bits"},
        {"a length beyond the file", 0x16, "C8 01", 1, "200 bytes long but only"},
        {"an over-long length", 0x16, "BF 00", 1, "over-long"},
        {"invalid UTF-8", 0x17, "FF", -1, "not valid UTF-8"},
        {"a UTF-8 surrogate", 0x17, "ED A0 80", -1, "not valid UTF-8"},
        {"an over-long UTF-8 form", 0x17, "C0 80", -1, "not valid UTF-8"},
        // The class.
        {"class name MevelData", 0x5C, "4D", -1, "the class is \"MevelData\""},
        {"3 members", 0x65, "03", -1, "has 3 members"},
        {"5 members", 0x65, "05", -1, "has 5 members"},
        {"negative member count", 0x65, "FF FF FF FF", -1, "has -1 members"},
        {"unknown member name", 0x6A, "73", -1, "\"stars\" is not a member"},
        {"duplicate member name", 0x6F, "05 53 74 61 72 73", 10, "\"Stars\" is named twice"},
        {"binary type above 7", 0x98, "08", -1, "8 is not a binary type"},
        {"Stars as a primitive", 0x97, "00", -1, "\"Stars\" has binary type 0, not 7"},
        {"highScore as an object", 0x98, "02", -1, "\"highScore\" has binary type 2"},
        {"Stars of booleans", 0x9B, "01", -1, "\"Stars\" has primitive type 1, not 8"},
        {"Levels of Int32", 0x9D, "08", -1, "\"Levels\" has primitive type 8, not 1"},
        {"primitive type 0", 0x9C, "00", -1, "0 is not a primitive type"},
        {"primitive type 4", 0x9C, "04", -1, "4 is not a primitive type"},
        {"primitive type 17", 0x9C, "11", -1, "17 is not a primitive type"},
        {"primitive type 18", 0x9C, "12", -1, "18 is not a primitive type"},
        {"primitive type 19", 0x9E, "13", -1, "19 is not a primitive type"},
        {"a library no earlier record has", 0x9F, "07", -1, "names library 7, which no earlier"},
        // Ids.
        {"library id 0", 0x12, "00", -1, "the library id is 0"},
        {"negative class id", 0x57, "FF FF FF FF", -1, "the class's object id is -1"},
        {"library id equal to the class id", 0x12, "01", -1, "the library's id"},
        {"array id equal to the class id", 0xC9, "01", -1, "id 1 is already used"},
        {"array id equal to the library id", 0xB3, "02", -1, "id 2 is already used"},
        {"two arrays of one id", 0xC9, "03", -1, "id 3 is already used"},
        {"array id 0", 0xB3, "00", -1, "the array's id is 0"},
        {"reference to id 0", 0xA4, "00", -1, "the referenced id is 0"},
        {"negative reference", 0xAD, "FE FF FF FF", -1, "the referenced id is -2"},
        // References.
        {"reference to a missing id", 0xA4, "09", -1, "refers to id 9, which is no record"},
        {"reference to the library", 0xA4, "02", -1, "\"Stars\" refers to the library record"},
        {"reference to the class itself", 0xAD, "01", -1, "\"Levels\" refers to the object that holds it"},
        {"references swapped", 0xA4, "04 00 00 00 00 00 00 00 09 03", -1, "refers to an array of primitive type 1, not 8"},
        {"both members on one array", 0xAD, "03", -1, "refer to the same array 3"},
        {"a null Stars", 0xA3, "0A", 5, "\"Stars\" is null"},
        {"a null Levels", 0xAC, "0A", 5, "\"Levels\" is null"},
        // Arrays.
        {"negative array length", 0xB7, "FF FF FF FF", -1, "length is negative"},
        {"array length 2^31-1", 0xB7, "FF FF FF 7F", -1, "more than the 10000 levels"},
        {"array length above the cap", 0xCD, "11 27", -1, "holds 10001 items"},
        {"array longer than the bytes left", 0xB7, "40", -1, "need 256 bytes but only"},
        {"values that leave no room for the end", 0xCD, "04", -1, "need 4 bytes but only 4 are left"},
        {"array element type 17", 0xBB, "11", -1, "17 is not a primitive type"},
        {"array element type Int64", 0xBB, "09", -1, "neither Int32 nor Boolean"},
        {"arrays of different lengths", 0xCD, "02 00 00 00 01 01 01", 8, "Stars has 3 items and Levels 2"},
        // Booleans and the end.
        {"a boolean item of 2", 0xD3, "02", -1, "the byte 0x02"},
        {"IsGameStartedFirstTime of 0xFF", 0xB1, "FF", -1, "IsGameStartedFirstTime is the byte 0xff"},
        {"no end record", 0xD5, "", 1, "need 3 bytes but only 3 are left"},
        {"nothing after the header", 0x11, "", 300, "the file ends inside the library record"},
        {"a byte after the end", 0xD6, "00", 0, "1 bytes follow the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that changes do not add up and the offsets stay right.
        std::string b = threeLevels();
        const std::string put = fromHex(c.hex);
        // `replace` throws when the offset lies past the end. An offset equal to the size is
        // allowed: the case at 0xD6 = 214 appends its byte that way.
        ASSERT_LE(c.at, b.size());
        // A count larger than what remains is clamped by `replace`, so the cut of 300 at 0x11
        // simply removes the rest of the file.
        b.replace(c.at, c.cut < 0 ? put.size() : std::size_t(c.cut), put);
        level_data::ReadResult r = level_data::read(b);
        EXPECT_FALSE(r.data);
        // Printing the actual error shows which check answered instead. As an EXPECT it lets the
        // remaining cases run.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
    }
}

TEST(LevelDataTest, AFileAboveOneMebibyteIsRefusedBeforeParsing) {
    std::string b = threeLevels();
    // The complete file stays in front and zeros pad it to one byte above the cap, so the expected
    // message about the size shows that this check comes before the one for trailing bytes.
    b.resize(level_data::kMaxFileSize + 1, '\0');
    level_data::ReadResult r = level_data::read(b);
    EXPECT_FALSE(r.data);
    EXPECT_NE(r.error.find("1048577 bytes, more than the 1048576"), std::string::npos) << r.error;
    // Exactly at the cap it is parsed (and refused for what follows the end).
    b.resize(level_data::kMaxFileSize);
    // The record ends after 214 bytes, which leaves 1048576 - 214 = 1048362 zeros behind it.
    // Getting this message shows that the cap itself is still an accepted size and that the parser
    // reached the end record.
    EXPECT_NE(level_data::read(b).error.find("follow the end"), std::string::npos);
}
