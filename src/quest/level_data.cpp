// Contents: 1. record layout  2. writer  3. reader
#include "quest/level_data.h"

#include <spdlog/fmt/fmt.h>

#include <array>
#include <cstring>

namespace level_data {

// ---- 1. Record layout -----------------------------------------------------------------------

namespace {

// The byte that opens a record. The writer emits each of these except kObjectNull, which the
// reader knows only so that it can refuse a null array with its own message.
enum Record : std::uint8_t {
    kStreamHeader = 0x00,
    kClassWithMembersAndTypes = 0x05,
    kMemberReference = 0x09,
    kObjectNull = 0x0A,
    kMessageEnd = 0x0B,
    kLibrary = 0x0C,
    kArraySinglePrimitive = 0x0F,
};
// kLastBinaryType lets the reader tell an undefined type from a misplaced one: 8 "is not a binary
// type", while 3 is defined but still not the 0 or 7 a member needs.
enum BinaryType : std::uint8_t { kPrimitive = 0, kPrimitiveArray = 7, kLastBinaryType = 7 };
enum PrimitiveType : std::uint8_t { kBoolean = 1, kInt32 = 8 };

// Record types the stream format defines at all (others are not records of any kind).
bool definedRecord(std::uint8_t t) { return t <= 0x11 || t == 0x15 || t == 0x16; }
// Primitive types a primitive member or array may carry: 1..16 without the unused 4.
bool definedPrimitive(std::uint8_t t) { return t >= 1 && t <= 16 && t != 4; }

// The four members of LevelData, in the order the game writes them.
struct MemberLayout {
    // binaryType decides how the value is stored: kPrimitive sits inline among the member values,
    // kPrimitiveArray is a reference to an array record further on. primitiveType is the type of
    // the value or of the array's items.
    std::string_view name;
    std::uint8_t binaryType;
    std::uint8_t primitiveType;
};
// The order is part of the format. write() takes names and types from this table but emits the
// four values by hand, so a change here needs the same change there and in Member.
constexpr std::array<MemberLayout, 4> kMembers{{
    {"Stars", kPrimitiveArray, kInt32},
    {"highScore", kPrimitive, kInt32},
    {"Levels", kPrimitiveArray, kBoolean},
    {"IsGameStartedFirstTime", kPrimitive, kBoolean},
}};
// Indexes into kMembers, and into seen and refs in read(), so the enumerators must keep the
// table's order.
enum Member { kStars, kHighScore, kLevels, kFirstTime };

// The reader compares this exactly, including case, and refuses a stream whose class has another
// name.
constexpr std::string_view kClassName = "LevelData";
// Ids as the game writes them: the root object first, then the library, then the arrays.
constexpr std::int32_t kRootId = 1, kLibraryId = 2, kStarsId = 3, kLevelsId = 4;

// ---- 2. Writer ------------------------------------------------------------------------------

void putU8(std::string& out, std::uint8_t v) { out.push_back(char(v)); }
// Lowest byte first. The shifts work on the unsigned value, so negative numbers keep their bit
// pattern: 1 becomes 01 00 00 00 and -1 becomes FF FF FF FF.
void putI32(std::string& out, std::int32_t v) {
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFF));
}
// Length in 7-bit groups, lowest first, then the UTF-8 bytes.
void putString(std::string& out, std::string_view s) {
    // A set top bit means another group follows. A length of 300 gives 0x2C with the top bit set,
    // AC, and then 300 >> 7 = 2, so the prefix is AC 02. The loop tests at its end, so an empty
    // string still gets its one zero byte.
    auto n = std::uint32_t(s.size());
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        putU8(out, b);
    } while (n);
    out.append(s);
}

}  // namespace

// Nothing is checked here. For read() to take the result back, both arrays must have the same
// length, at most kMaxLevels, and libraryName must be valid UTF-8.
std::string write(const LevelData& data, std::string_view libraryName) {
    std::string out;
    // Only a size estimate; the string still grows by itself if more is needed. A star takes four
    // bytes and a level flag one.
    out.reserve(128 + libraryName.size() + 5 * data.Stars.size() + data.Levels.size());
    putU8(out, kStreamHeader);
    putI32(out, kRootId);
    putI32(out, -1);  // header id
    putI32(out, 1);   // version 1.0
    putI32(out, 0);

    // The library has to come before the class, because the class record ends by naming the
    // library's id and the reader accepts no other order.
    putU8(out, kLibrary);
    putI32(out, kLibraryId);
    putString(out, libraryName);

    putU8(out, kClassWithMembersAndTypes);
    putI32(out, kRootId);
    putString(out, kClassName);
    putI32(out, std::int32_t(kMembers.size()));
    // Names, binary types and primitive types are three separate runs, not one group per member.
    // The reader therefore has to remember the order of the names to interpret the two runs after
    // them.
    for (const MemberLayout& m : kMembers) putString(out, m.name);
    for (const MemberLayout& m : kMembers) putU8(out, m.binaryType);
    for (const MemberLayout& m : kMembers) putU8(out, m.primitiveType);
    putI32(out, kLibraryId);

    // The member values, in kMembers order. An array appears here only as a reference, 09 and then
    // its id; its items follow after the object, under that same id.
    putU8(out, kMemberReference);
    putI32(out, kStarsId);
    putI32(out, data.highScore);
    putU8(out, kMemberReference);
    putI32(out, kLevelsId);
    putU8(out, data.IsGameStartedFirstTime ? 1 : 0);

    // The id written here must be the one the reference above carries, since the reader pairs
    // arrays with members by id and not by position.
    putU8(out, kArraySinglePrimitive);
    putI32(out, kStarsId);
    putI32(out, std::int32_t(data.Stars.size()));
    putU8(out, kInt32);
    for (std::int32_t s : data.Stars) putI32(out, s);

    putU8(out, kArraySinglePrimitive);
    putI32(out, kLevelsId);
    putI32(out, std::int32_t(data.Levels.size()));
    putU8(out, kBoolean);
    for (bool l : data.Levels) putU8(out, l ? 1 : 0);

    putU8(out, kMessageEnd);
    return out;
}

// ---- 3. Reader ------------------------------------------------------------------------------

namespace {

// Decodes each sequence to its code point, because the lead byte alone cannot rule out over-long
// forms or surrogates. E2 82 AC, for example, yields 2, then 0x82, then 0x20AC. An empty string is
// valid.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = std::uint8_t(s[i]);
        std::size_t n;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            // Here n is the number of continuation bytes and cp starts with the payload bits of
            // the lead byte. C0 and C1 are left out because they could only begin an over-long
            // form of an ASCII character.
            n = 1, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The loop condition keeps i below the size, so this subtraction cannot wrap. It must come
        // before the loop below, which reads n bytes past i.
        if (s.size() - i - 1 < n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto cc = std::uint8_t(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Over-long forms, UTF-16 surrogates and values beyond U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A cursor over bytes it does not own, so they must outlive it. The read methods return false on
// failure and leave the reason in m_error; the caller then stops, since the position may be in the
// middle of a field. m_pos never passes the end, which keeps remaining() from wrapping.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_b(bytes) {}

    std::size_t remaining() const { return m_b.size() - m_pos; }
    bool atEnd() const { return m_pos == m_b.size(); }
    const std::string& error() const { return m_error; }

    // Records the first failure, at the offset where the field that failed began.
    template <class... A>
    bool fail(std::size_t at, fmt::format_string<A...> f, A&&... a) {
        // Later failures do not replace the first. A first byte of 0x12 gives "at byte 0: 0x12 is
        // not a record type".
        if (m_error.empty()) m_error = fmt::format("at byte {}: {}", at, fmt::format(f, std::forward<A>(a)...));
        return false;
    }

    bool u8(std::uint8_t& v, std::string_view what) {
        if (remaining() < 1) return fail(m_pos, "the file ends inside {}", what);
        v = std::uint8_t(m_b[m_pos++]);
        return true;
    }
    bool i32(std::int32_t& v, std::string_view what) {
        if (remaining() < 4) return fail(m_pos, "the file ends inside {}", what);
        std::uint32_t u = 0;
        // The cast to uint8_t comes first because char may be signed: a byte of FF would otherwise
        // widen to FFFFFFFF and spoil the higher bytes.
        for (int i = 0; i < 4; ++i) u |= std::uint32_t(std::uint8_t(m_b[m_pos + std::size_t(i)])) << (8 * i);
        m_pos += 4;
        v = std::int32_t(u);
        return true;
    }
    bool positiveId(std::int32_t& v, std::string_view what) {
        // Taken before the read moves the position, so that the message points at the start of the
        // field. The other checks keep an offset for the same reason.
        const std::size_t at = m_pos;
        if (!i32(v, what)) return false;
        if (v <= 0) return fail(at, "{} is {}; ids must be positive", what, v);
        return true;
    }
    bool boolean(bool& v, std::string_view what) {
        const std::size_t at = m_pos;
        std::uint8_t b = 0;
        if (!u8(b, what)) return false;
        if (b > 1) return fail(at, "{} is the byte {:#04x}; a boolean is 0 or 1", what, b);
        v = b == 1;
        return true;
    }
    // A length in 7-bit groups (at most five bytes, the fifth carrying 3 bits, no over-long
    // form), then that many bytes of UTF-8.
    bool string(std::string& out, std::string_view what) {
        const std::size_t at = m_pos;
        std::uint32_t len = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!u8(b, what)) return false;
            // Four groups fill 28 bits, leaving three for the fifth. The mask 0xF8 also covers the
            // continuation bit, so the loop cannot go on to a sixth byte and the shift stays at 28
            // or less.
            if (i == 4 && (b & 0xF8)) return fail(at, "the length of {} does not fit in 31 bits", what);
            len |= std::uint32_t(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) {
                // A last group of zero adds nothing: 85 00 would mean 5, just as 05 does. Refusing
                // it leaves one spelling for each length.
                if (i > 0 && b == 0) return fail(at, "the length of {} is written in an over-long form", what);
                break;
            }
        }
        // Checked before substr, which would quietly shorten the view if the length ran past the
        // end.
        if (len > remaining())
            return fail(at, "{} is {} bytes long but only {} bytes are left", what, len, remaining());
        std::string_view s = m_b.substr(m_pos, len);
        if (!validUtf8(s)) return fail(at, "{} is not valid UTF-8", what);
        out.assign(s);
        m_pos += len;
        return true;
    }
    // A record type that must be `want`: an undefined type and a defined one out of place are
    // told apart.
    bool record(std::uint8_t want, std::string_view what) {
        const std::size_t at = m_pos;
        std::uint8_t t = 0;
        if (!u8(t, what)) return false;
        // This test comes first so that damage such as 0x12 is reported as no record type, while
        // 0x05 in the wrong place is reported as misplaced.
        if (!definedRecord(t)) return fail(at, "{:#04x} is not a record type", t);
        if (t != want) return fail(at, "record type {:#04x} where {} was expected", t, what);
        return true;
    }
    std::size_t pos() const { return m_pos; }

private:
    std::string_view m_b;
    std::size_t m_pos = 0;
    std::string m_error;
};

// An array as it stands in the stream, before it is known which member it belongs to. Only the
// vector that matches type is filled; the other stays empty.
struct ArrayRecord {
    std::int32_t id = 0;
    std::uint8_t type = 0;
    std::vector<std::int32_t> ints;
    std::vector<bool> bools;
};

// Reads one array record and refuses an id found among the first `taken` entries of takenIds. The
// size checks come before the resize, so a false length cannot cause a large allocation. After a
// failure the contents of `a` may be partial.
bool readArray(Reader& r, ArrayRecord& a, const std::int32_t* takenIds, std::size_t taken) {
    if (!r.record(kArraySinglePrimitive, "an array record")) return false;
    std::size_t at = r.pos();
    if (!r.positiveId(a.id, "the array's id")) return false;
    for (std::size_t i = 0; i < taken; ++i)
        if (takenIds[i] == a.id) return r.fail(at, "the array's id {} is already used by another record", a.id);
    at = r.pos();
    std::int32_t length = 0;
    if (!r.i32(length, "the array's length")) return false;
    if (length < 0) return r.fail(at, "the array's length is negative ({})", length);
    if (length > kMaxLevels) return r.fail(at, "the array holds {} items, more than the {} levels a world may have", length, kMaxLevels);
    at = r.pos();
    if (!r.u8(a.type, "the array's element type")) return false;
    if (!definedPrimitive(a.type)) return r.fail(at, "{} is not a primitive type", int(a.type));
    if (a.type != kInt32 && a.type != kBoolean)
        return r.fail(at, "the array's element type is {}, neither Int32 nor Boolean", int(a.type));
    // The values must leave room for at least the end record after them.
    const std::size_t itemSize = a.type == kInt32 ? 4 : 1;
    // Hence >= and not >: ten Int32 items need 40 bytes, and with exactly 40 left they are
    // refused, while 41 pass. The length limit above keeps the product at 40000 or less.
    if (std::size_t(length) * itemSize >= r.remaining())
        return r.fail(at, "the array's {} items need {} bytes but only {} are left", length,
                      std::size_t(length) * itemSize, r.remaining());
    if (a.type == kInt32) {
        a.ints.resize(std::size_t(length));
        for (auto& v : a.ints)
            if (!r.i32(v, "an array item")) return false;
    } else {
        a.bools.resize(std::size_t(length));
        // The items of a vector<bool> are proxies that cannot bind to the bool& boolean() takes,
        // so each value goes through a local.
        for (std::size_t i = 0; i < a.bools.size(); ++i) {
            bool b = false;
            if (!r.boolean(b, "an array item")) return false;
            a.bools[i] = b;
        }
    }
    return true;
}

}  // namespace

// Works in two stages: the records are first parsed front to back, each checked on its own, and
// only then are the ids compared with each other. out.data is set in the last step, so a refused
// file never yields partial data, though its library name may already be filled in.
ReadResult read(std::string_view bytes) {
    ReadResult out;
    if (bytes.size() > kMaxFileSize) {
        out.error = fmt::format("the file is {} bytes, more than the {} a progress file may have", bytes.size(), kMaxFileSize);
        return out;
    }
    Reader r(bytes);
    // Call this only after the Reader has recorded a failure; otherwise the result would have
    // neither data nor an error. It returns a copy of out, including a library name already read.
    auto failed = [&] {
        out.error = r.error();
        return out;
    };

    // Stream header.
    if (!r.record(kStreamHeader, "the stream header")) return failed();
    std::int32_t rootId = 0, headerId = 0, major = 0, minor = 0;
    if (!r.positiveId(rootId, "the root id")) return failed();
    if (!r.i32(headerId, "the header id")) return failed();  // written as -1, read and ignored
    std::size_t at = r.pos();
    // Both halves are read before either is judged, so the message can show the full version; its
    // offset is that of the major number.
    if (!r.i32(major, "the major version") || !r.i32(minor, "the minor version")) return failed();
    if (major != 1 || minor != 0) {
        r.fail(at, "the format version is {}.{}, not 1.0", major, minor);
        return failed();
    }

    // The library the class belongs to (its name is whatever the writing build called itself).
    std::int32_t libraryId = 0;
    if (!r.record(kLibrary, "the library record")) return failed();
    if (!r.positiveId(libraryId, "the library id")) return failed();
    if (!r.string(out.library, "the library name")) return failed();

    // The class record: name, members, their types, the library.
    if (!r.record(kClassWithMembersAndTypes, "the LevelData class record")) return failed();
    std::int32_t classId = 0;
    at = r.pos();
    if (!r.positiveId(classId, "the class's object id")) return failed();
    // Ids must be unique in the stream. The root id is not compared here but after the parse, once
    // the whole stream is known to be well formed.
    if (classId == libraryId) {
        r.fail(at, "the class's object id {} is the library's id", classId);
        return failed();
    }
    std::string name;
    at = r.pos();
    if (!r.string(name, "the class name")) return failed();
    if (name != kClassName) {
        r.fail(at, "the class is \"{}\", not \"{}\"", name, kClassName);
        return failed();
    }
    std::int32_t memberCount = 0;
    at = r.pos();
    if (!r.i32(memberCount, "the member count")) return failed();
    if (memberCount != std::int32_t(kMembers.size())) {
        r.fail(at, "the class has {} members, not {}", memberCount, kMembers.size());
        return failed();
    }
    // Names in the order Levels, Stars, highScore, IsGameStartedFirstTime give {2, 0, 1, 3}. Four
    // names, each known and none repeated, mean that all four members are present, so no separate
    // check for a missing one is needed.
    std::array<int, 4> order{};  // order[i]: which member the i-th name is
    std::array<bool, 4> seen{};
    for (int& m : order) {
        at = r.pos();
        if (!r.string(name, "a member name")) return failed();
        m = -1;
        for (std::size_t k = 0; k < kMembers.size(); ++k)
            if (kMembers[k].name == name) m = int(k);
        if (m < 0) {
            r.fail(at, "\"{}\" is not a member of LevelData", name);
            return failed();
        }
        if (seen[std::size_t(m)]) {
            r.fail(at, "the member \"{}\" is named twice", name);
            return failed();
        }
        seen[std::size_t(m)] = true;
    }
    // The types follow the file's order of names, so each is compared with the table entry that
    // order points to, not with the entry at the same position.
    for (int m : order) {
        const MemberLayout& member = kMembers[std::size_t(m)];
        std::uint8_t bt = 0;
        at = r.pos();
        if (!r.u8(bt, "a member's binary type")) return failed();
        if (bt > kLastBinaryType) {
            r.fail(at, "{} is not a binary type (member \"{}\")", int(bt), member.name);
            return failed();
        }
        if (bt != member.binaryType) {
            r.fail(at, "member \"{}\" has binary type {}, not {}", member.name, int(bt), int(member.binaryType));
            return failed();
        }
    }
    // Every member is a primitive or a primitive array, so each carries one primitive type.
    for (int m : order) {
        const MemberLayout& member = kMembers[std::size_t(m)];
        std::uint8_t pt = 0;
        at = r.pos();
        if (!r.u8(pt, "a member's primitive type")) return failed();
        if (!definedPrimitive(pt)) {
            r.fail(at, "{} is not a primitive type (member \"{}\")", int(pt), member.name);
            return failed();
        }
        if (pt != member.primitiveType) {
            r.fail(at, "member \"{}\" has primitive type {}, not {}", member.name, int(pt), int(member.primitiveType));
            return failed();
        }
    }
    std::int32_t classLibrary = 0;
    at = r.pos();
    // A plain i32 is enough: the value must equal libraryId, which is already known to be
    // positive.
    if (!r.i32(classLibrary, "the class's library id")) return failed();
    if (classLibrary != libraryId) {
        r.fail(at, "the class names library {}, which no earlier library record has", classLibrary);
        return failed();
    }

    // Member values, in the order the class listed its members.
    LevelData data;
    // Indexed by Member, not by position in the file. Only the kStars and kLevels entries are
    // filled; the other two stay 0.
    std::array<std::int32_t, 4> refs{};  // array members: the id referred to
    for (int m : order) {
        const MemberLayout& member = kMembers[std::size_t(m)];
        // The table's types choose the target: an array member stores a reference, the one Int32
        // goes to highScore and the one Boolean to the first-time flag. A further primitive member
        // would need a branch of its own.
        if (member.binaryType == kPrimitiveArray) {
            at = r.pos();
            std::uint8_t t = 0;
            if (!r.u8(t, "a member value")) return failed();
            if (t == kObjectNull) {
                r.fail(at, "member \"{}\" is null; the game always writes both arrays", member.name);
                return failed();
            }
            if (!definedRecord(t)) {
                r.fail(at, "{:#04x} is not a record type", t);
                return failed();
            }
            if (t != kMemberReference) {
                r.fail(at, "record type {:#04x} where the reference to \"{}\" was expected", t, member.name);
                return failed();
            }
            if (!r.positiveId(refs[std::size_t(m)], "the referenced id")) return failed();
        } else if (member.primitiveType == kInt32) {
            if (!r.i32(data.highScore, "highScore")) return failed();
        } else {
            if (!r.boolean(data.IsGameStartedFirstTime, "IsGameStartedFirstTime")) return failed();
        }
    }

    // The two arrays, then the end of the stream and nothing after it.
    std::array<ArrayRecord, 2> arrays;
    // The ids already in use. The third slot is filled once the first array is read, so the second
    // array is also checked against that one. The arrays may come in either order, as resolve
    // matches them by id.
    std::int32_t taken[3] = {libraryId, classId, 0};
    if (!readArray(r, arrays[0], taken, 2)) return failed();
    taken[2] = arrays[0].id;
    if (!readArray(r, arrays[1], taken, 3)) return failed();
    if (!r.record(kMessageEnd, "the end of the stream")) return failed();
    if (!r.atEnd()) {
        r.fail(r.pos(), "{} bytes follow the end of the stream", r.remaining());
        return failed();
    }

    // Everything is read: now the ids must fit together.
    const std::size_t end = r.pos();
    if (rootId != classId) {
        // Offset 1 is where the root id stands, right behind the one-byte record type of the
        // header.
        r.fail(1, "the root id {} names no object of the stream (the class is {})", rootId, classId);
        return failed();
    }
    // Tested before resolve, which would otherwise describe a shared array as one of the wrong
    // type.
    if (refs[kStars] == refs[kLevels]) {
        r.fail(end, "Stars and Levels refer to the same array {}", refs[kStars]);
        return failed();
    }
    // Finds the array a member refers to and checks its item type. The result points into
    // `arrays`; null means the reason has been recorded. With Stars referring to 3, an Int32 array
    // with id 3 is returned, while a Boolean one with that id is refused.
    auto resolve = [&](Member m, std::uint8_t type) -> ArrayRecord* {
        const std::int32_t id = refs[m];
        const std::string_view member = kMembers[m].name;
        if (id == libraryId) {
            r.fail(end, "\"{}\" refers to the library record", member);
            return nullptr;
        }
        if (id == classId) {
            r.fail(end, "\"{}\" refers to the object that holds it", member);
            return nullptr;
        }
        for (ArrayRecord& a : arrays) {
            if (a.id != id) continue;
            if (a.type == type) return &a;
            r.fail(end, "\"{}\" refers to an array of primitive type {}, not {}", member, int(a.type), int(type));
            return nullptr;
        }
        r.fail(end, "\"{}\" refers to id {}, which is no record of the stream", member, id);
        return nullptr;
    };
    ArrayRecord* stars = resolve(kStars, kInt32);
    if (!stars) return failed();
    ArrayRecord* levels = resolve(kLevels, kBoolean);
    if (!levels) return failed();
    // After this check one index is valid in both vectors of the returned record. Two empty arrays
    // pass.
    if (stars->ints.size() != levels->bools.size()) {
        r.fail(end, "Stars has {} items and Levels {}; both hold one per level", stars->ints.size(), levels->bools.size());
        return failed();
    }
    // Moving is fine here because the sizes have been compared and the array records are not used
    // again.
    data.Stars = std::move(stars->ints);
    data.Levels = std::move(levels->bools);
    out.data = std::move(data);
    return out;
}

}  // namespace level_data
