// A second, independent reader and writer of the level progress file's record stream, written
// from the format notes alone, so the game's own reader and writer can be checked against it.
// It accepts only what the notes call our file: the stream header, one library, the "LevelData"
// class with its four members, the two primitive arrays it refers to, the end marker.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace peer {

// Equality compares all four members, so a decoded file can be checked against the expected value
// in one comparison. The two vectors run in parallel: decode() refuses them when their lengths
// differ, while encode() writes whatever lengths it is given.
struct Progress {
    std::vector<std::int32_t> stars;
    std::int32_t highScore = 0;
    std::vector<bool> levels;
    bool firstTime = false;
    bool operator==(const Progress&) const = default;
};

// Progress is set only after the last check has passed, so its presence means the whole file was
// accepted. The library name is stored as soon as it is read and can be filled even when the file
// is refused.
struct Decoded {
    std::optional<Progress> progress;
    std::string library;
    std::string error;  // "at <offset>: <why>" when refused
};

inline constexpr std::size_t kFileCap = std::size_t(1) << 20;
// Largest element count of one array. At 4 bytes per Int32 that is 40000 bytes, well inside the
// file cap.
inline constexpr std::int32_t kArrayCap = 10000;

namespace detail {

// A bounds-checked little-endian cursor. Every failure sets `error` once and stops reading.
class Cursor {
public:
    // Only a view is held, so the bytes must outlive the cursor.
    explicit Cursor(std::string_view b) : m_b(b) {}
    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    std::size_t at() const { return m_at; }
    // Cannot wrap below zero, because each read checks the remaining length before it moves the
    // position.
    std::size_t left() const { return m_b.size() - m_at; }

    // The first message wins, so a caller may add its own reason after a failed read without
    // hiding the real one. It returns false so that a read can end with "return fail(...)".
    bool fail(const std::string& why) {
        if (m_error.empty()) m_error = "at " + std::to_string(m_at) + ": " + why;
        return false;
    }
    bool u8(std::uint8_t& v) {
        if (failed()) return false;
        if (left() < 1) return fail("unexpected end of file");
        v = static_cast<std::uint8_t>(m_b[m_at++]);
        return true;
    }
    bool i32(std::int32_t& v) {
        if (failed()) return false;
        if (left() < 4) return fail("unexpected end of file");
        std::uint32_t u = 0;
        // The inner cast keeps bytes from 0x80 up from being sign-extended where char is signed.
        // D2 04 00 00 gives 0xD2 + 0x04 * 256 = 1234.
        for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<std::uint8_t>(m_b[m_at + std::size_t(i)])) << (8 * i);
        m_at += 4;
        // Copies the bit pattern into the signed value, so FF FF FF FF becomes -1.
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool boolean(bool& v) {
        std::uint8_t b = 0;
        if (!u8(b)) return false;
        if (b > 1) return fail("boolean byte " + std::to_string(b) + " is neither 0 nor 1");
        v = b == 1;
        return true;
    }
    // LengthPrefixedString: 7 bits a byte, low group first, at most 5 bytes, canonical, UTF-8.
    bool text(std::string& out) {
        // Example: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!u8(b)) return false;
            // Four bytes supply 28 bits, so the fifth may add only three more, which keeps the
            // length within 31 bits. The mask also covers the continuation bit, so the loop cannot
            // reach a sixth byte.
            if (i == 4 && (b & 0xF8)) return fail("string length's fifth byte is out of range");
            len |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                // A last byte of zero adds nothing, so 80 00 is a longer spelling of 00. A lone 00
                // is the valid empty string.
                if (i > 0 && b == 0) return fail("string length is not in its shortest form");
                break;
            }
        }
        // Must come before the position moves: substr would quietly shorten the text, but adding
        // the full length would put the position past the end.
        if (len > left()) return fail("string length " + std::to_string(len) + " exceeds the bytes left");
        out.assign(m_b.substr(m_at, len));
        m_at += len;
        if (!validUtf8(out)) return fail("string is not valid UTF-8");
        return true;
    }

private:
    static bool validUtf8(std::string_view s) {
        std::size_t i = 0;
        while (i < s.size()) {
            const auto c = static_cast<std::uint8_t>(s[i]);
            std::size_t n = 0;
            std::uint32_t cp = 0;
            if (c < 0x80) { ++i; continue; }
            if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
            else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
            else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
            else return false;
            // The last continuation byte sits at i + n, which must be a valid index. A lone C3 at
            // the end has i + n equal to the size and is refused.
            if (i + n >= s.size()) return false;  // the sequence runs past the end
            for (std::size_t k = 1; k <= n; ++k) {
                const auto d = static_cast<std::uint8_t>(s[i + k]);
                if ((d & 0xC0) != 0x80) return false;
                cp = (cp << 6) | (d & 0x3F);
            }
            // Smallest code point that needs n continuation bytes. C0 80 decodes to 0, below 0x80,
            // so this overlong form is refused, as are surrogates and values above 0x10FFFF.
            const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
            if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
            i += n + 1;
        }
        return true;
    }

    std::string_view m_b;
    std::size_t m_at = 0;
    std::string m_error;
};

enum class Kind { Library, Class, IntArray, BoolArray };

}  // namespace detail

inline Decoded decode(std::string_view bytes) {
    using detail::Kind;
    Decoded out;
    if (bytes.size() > kFileCap) {
        out.error = "file is larger than " + std::to_string(kFileCap) + " bytes";
        return out;
    }
    detail::Cursor c(bytes);
    // Returns a copy of the result with the error filled in. An empty reason follows a failed read
    // or claim, whose message the cursor already holds and keeps.
    auto refuse = [&](const std::string& why) {
        c.fail(why);
        out.error = c.error();
        return out;
    };

    std::uint8_t type = 0;
    // The header id is read only to get past it; no value of it is refused. The root id is
    // compared with the class id after the loop.
    std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!c.u8(type)) return refuse("");
    if (type != 0x00) return refuse("the stream does not start with its header");
    if (!c.i32(rootId) || !c.i32(headerId) || !c.i32(major) || !c.i32(minor)) return refuse("");
    if (rootId <= 0) return refuse("root id must be positive");
    if (major != 1 || minor != 0) return refuse("stream version is not 1.0");

    // Remembering the kind as well as the id lets a later reference be refused when it names the
    // wrong sort of record.
    std::map<std::int32_t, Kind> ids;  // libraries and objects share one id space
    std::map<std::int32_t, std::vector<std::int32_t>> intArrays;
    std::map<std::int32_t, std::vector<bool>> boolArrays;
    auto claim = [&](std::int32_t id, Kind k, const char* what) {
        if (id <= 0) return c.fail(std::string(what) + " id must be positive");
        if (!ids.emplace(id, k).second) return c.fail(std::string(what) + " id " + std::to_string(id) + " is used twice");
        return true;
    };

    // Record order: library, class (with its member values), arrays, end.
    enum class Stage { Library, Class, Arrays } stage = Stage::Library;
    std::int32_t classId = 0, starsRef = 0, levelsRef = 0;
    Progress p;
    for (;;) {
        if (!c.u8(type)) return refuse("");
        if (type == 0x0C && stage == Stage::Library) {
            std::int32_t id = 0;
            if (!c.i32(id) || !claim(id, Kind::Library, "library") || !c.text(out.library)) return refuse("");
            stage = Stage::Class;
        } else if (type == 0x05 && stage == Stage::Class) {
            std::string name;
            std::int32_t count = 0;
            if (!c.i32(classId) || !claim(classId, Kind::Class, "class") || !c.text(name) || !c.i32(count)) return refuse("");
            if (name != "LevelData") return refuse("class is \"" + name + "\", not LevelData");
            if (count != 4) return refuse("LevelData has " + std::to_string(count) + " members, not 4");
            std::vector<std::string> names(4);
            // Four distinct names that must each be found in the expected table of four mean that
            // each member is present exactly once, in whatever order the file lists them.
            std::set<std::string> seen;
            for (auto& n : names) {
                if (!c.text(n)) return refuse("");
                if (!seen.insert(n).second) return refuse("member \"" + n + "\" appears twice");
            }
            // Each member's (binary type, primitive type).
            const std::map<std::string, std::pair<std::uint8_t, std::uint8_t>> expected = {
                {"Stars", {7, 8}}, {"highScore", {0, 8}}, {"Levels", {7, 1}}, {"IsGameStartedFirstTime", {0, 1}}};
            // The file lists the four binary types first and then the four primitive types, so
            // pairs can be compared only once both runs are read.
            std::uint8_t binType[4] = {}, primType[4] = {};
            for (auto& b : binType)
                if (!c.u8(b)) return refuse("");
            for (int i = 0; i < 4; ++i) {
                if (binType[i] > 7) return refuse("member type " + std::to_string(binType[i]) + " is not defined");
                // Both accepted types carry one extra byte each, which is why the next loop can
                // read exactly one per member.
                if (binType[i] != 0 && binType[i] != 7) return refuse("member \"" + names[std::size_t(i)] + "\" is not a primitive or primitive array");
            }
            for (int i = 0; i < 4; ++i)
                if (!c.u8(primType[i])) return refuse("");
            for (int i = 0; i < 4; ++i) {
                auto it = expected.find(names[std::size_t(i)]);
                if (it == expected.end()) return refuse("unknown member \"" + names[std::size_t(i)] + "\"");
                if (it->second != std::pair(binType[i], primType[i])) return refuse("member \"" + names[std::size_t(i)] + "\" has the wrong type");
            }
            std::int32_t lib = 0;
            if (!c.i32(lib)) return refuse("");
            // The class has already claimed its own id, so a class with id 1 that names library 1
            // is found here as the wrong kind and refused.
            if (auto it = ids.find(lib); it == ids.end() || it->second != Kind::Library)
                return refuse("class names library " + std::to_string(lib) + ", which is no earlier library");
            // The member values, in member order.
            for (int i = 0; i < 4; ++i) {
                const std::string& n = names[std::size_t(i)];
                if (binType[i] == 7) {
                    std::uint8_t rec = 0;
                    std::int32_t ref = 0;
                    if (!c.u8(rec)) return refuse("");
                    if (rec != 0x09) return refuse("member \"" + n + "\" is not a reference to its array");
                    // The arrays come later in the stream, so the reference is only noted here and
                    // resolved after the end marker.
                    if (!c.i32(ref)) return refuse("");
                    if (ref <= 0) return refuse("reference id must be positive");
                    (n == "Stars" ? starsRef : levelsRef) = ref;
                } else if (n == "highScore") {
                    if (!c.i32(p.highScore)) return refuse("");
                } else if (!c.boolean(p.firstTime)) {
                    return refuse("");
                }
            }
            stage = Stage::Arrays;
        } else if (type == 0x0F && stage == Stage::Arrays) {
            std::int32_t id = 0, length = 0;
            std::uint8_t prim = 0;
            if (!c.i32(id) || !c.i32(length) || !c.u8(prim)) return refuse("");
            if (prim != 1 && prim != 8) return refuse("array element type " + std::to_string(prim) + " is not Int32 or Boolean");
            if (!claim(id, prim == 8 ? Kind::IntArray : Kind::BoolArray, "array")) return refuse("");
            if (length < 0) return refuse("array length is negative");
            if (length > kArrayCap) return refuse("array length " + std::to_string(length) + " is above the cap");
            const std::size_t size = std::size_t(length) * (prim == 8 ? 4 : 1);
            // Equality is refused too, because at least the end marker must follow: two booleans
            // with two bytes left cannot be complete. Testing before the resize keeps a false
            // length from causing an allocation.
            if (size >= c.left()) return refuse("array needs more bytes than are left");
            if (prim == 8) {
                auto& v = intArrays[id];
                v.resize(std::size_t(length));
                for (auto& x : v)
                    if (!c.i32(x)) return refuse("");
            } else {
                std::vector<bool> v(static_cast<std::size_t>(length));
                // Elements of vector<bool> are proxies and cannot bind to bool&, so each value
                // goes through a local.
                for (std::size_t k = 0; k < v.size(); ++k) {
                    bool b = false;
                    if (!c.boolean(b)) return refuse("");
                    v[k] = b;
                }
                boolArrays[id] = std::move(v);
            }
        } else if (type == 0x0B && stage == Stage::Arrays) {
            break;
        } else {
            return refuse("record type " + std::to_string(type) + " is not expected here");
        }
    }
    if (c.left() != 0) return refuse("bytes follow the end of the stream");
    if (rootId != classId) return refuse("root id " + std::to_string(rootId) + " is not the LevelData object");
    // One id has one kind, so a shared reference would fail a lookup below anyway; this gives the
    // clearer reason.
    if (starsRef == levelsRef) return refuse("both arrays are one object");
    auto stars = intArrays.find(starsRef);
    if (stars == intArrays.end()) return refuse("Stars refers to " + std::to_string(starsRef) + ", which is no Int32 array");
    auto levels = boolArrays.find(levelsRef);
    if (levels == boolArrays.end()) return refuse("Levels refers to " + std::to_string(levelsRef) + ", which is no Boolean array");
    // Both references have resolved to different arrays by now, so any total other than two means
    // an extra one.
    if (intArrays.size() + boolArrays.size() != 2) return refuse("an array nothing refers to");
    if (stars->second.size() != levels->second.size()) return refuse("the two arrays differ in length");
    p.stars = stars->second;
    p.levels = levels->second;
    out.progress = std::move(p);
    return out;
}

// The stream as the format's own writer lays it out: root 1, library 2, arrays 3 and 4.
inline std::string encode(const Progress& p, std::string_view library) {
    // Nothing is checked here. Decoding the result gives back an equal value only if both arrays
    // have the same length, within the cap, and the library name is valid UTF-8.
    std::string s;
    auto u8 = [&](std::uint8_t v) { s.push_back(static_cast<char>(v)); };
    auto i32 = [&](std::int32_t v) {
        std::uint32_t u = 0;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) u8(std::uint8_t(u >> (8 * i)));
    };
    auto text = [&](std::string_view t) {
        std::uint32_t n = std::uint32_t(t.size());
        // The body runs at least once, so an empty string still gets its 00 length byte. 300 is
        // written as AC 02.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            u8(n ? std::uint8_t(b | 0x80) : b);
        } while (n);
        s.append(t);
    };
    // The comma operator evaluates left to right, so the bytes land in the order written.
    u8(0x00), i32(1), i32(-1), i32(1), i32(0);
    u8(0x0C), i32(2), text(library);
    u8(0x05), i32(1), text("LevelData"), i32(4);
    for (const char* n : {"Stars", "highScore", "Levels", "IsGameStartedFirstTime"}) text(n);
    // Four binary types, then four primitive types, both in the order of the names above;
    // reordering the names means reordering these and the values below.
    for (std::uint8_t b : {7, 0, 7, 0, 8, 8, 1, 1}) u8(b);
    i32(2);
    // Array members are written as references to ids 3 and 4, which the two array records below
    // must carry.
    u8(0x09), i32(3), i32(p.highScore), u8(0x09), i32(4), u8(p.firstTime ? 1 : 0);
    u8(0x0F), i32(3), i32(std::int32_t(p.stars.size())), u8(8);
    for (std::int32_t v : p.stars) i32(v);
    u8(0x0F), i32(4), i32(std::int32_t(p.levels.size())), u8(1);
    for (bool v : p.levels) u8(v ? 1 : 0);
    u8(0x0B);
    return s;
}

}  // namespace peer
