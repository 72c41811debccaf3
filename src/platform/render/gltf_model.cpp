// The glTF reader: the container is checked here byte by byte before the library parses it, and
// everything the library hands back is checked again before it becomes a ModelAsset, since the
// library trusts indices, offsets and counts as the file gives them.
//
// Contents: 1. lookups  2. poses  3. container checks  4. accessors  5. conversion  6. entry points
#include "platform/render/gltf_model.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace pw {

// ---- 1. Lookups -----------------------------------------------------------------------------

int ModelAsset::findNode(std::string_view name) const {
    // The first match in node order wins when several nodes share a name; -1 means that there is
    // none.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].name == name) return int(i);
    return -1;
}

// Gives the clip's index or -1. convert() also calls this while it builds the list, to refuse a
// second clip of the same name.
int ModelAsset::findClip(std::string_view name) const {
    for (std::size_t i = 0; i < clips.size(); ++i)
        if (clips[i].name == name) return int(i);
    return -1;
}

// Reduces the accepted spellings to one asset name: "fox", "fox.glb" and "models/fox.glb" all
// become "fox", if validName accepts it. A path that starts elsewhere, such as "textures/fox",
// gives an empty string, which callers must take as a refusal.
std::string modelAssetName(std::string_view n) {
    std::string name(n);
    // The length must exceed 4, so a bare ".glb" is not cut down to nothing here.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".glb") == 0) name.resize(name.size() - 4);
    if (name.find('/') != std::string::npos) {
        // A path under content/: model files live in content/models/.
        if (name.rfind("models/", 0) != 0) return {};
        name.erase(0, 7);
    }
    if (name.empty() || !AssetCache::validName(name)) return {};
    return name;
}

// ---- 2. Poses -------------------------------------------------------------------------------

void restPose(const ModelAsset& m, std::vector<NodePose>& out) {
    // Gives one pose per node, in node order. sampleClip() writes only the nodes its channels
    // name, so a pose filled here first supplies the values for the others.
    out.resize(m.nodes.size());
    for (std::size_t i = 0; i < m.nodes.size(); ++i)
        out[i] = NodePose{m.nodes[i].translation, m.nodes[i].rotation, m.nodes[i].scale};
}

namespace {

// The key pair around `t`: index of the earlier key and the fraction towards the next one.
void findKeys(const float* times, std::size_t n, float t, std::size_t& k, float& f) {
    // At or before the first key the clip holds that key's value. The caller must pass at least
    // one key, as times[0] is read unconditionally.
    if (t <= times[0]) {
        k = 0;
        f = 0;
        return;
    }
    // At or past the last key k is n - 1, so there is no key k + 1; sampleClip() tests for this
    // before it reads the next value.
    if (t >= times[n - 1]) {
        k = n - 1;
        f = 0;
        return;
    }
    // upper_bound finds the first key later than t, and the one before it is the earlier key of
    // the pair. With keys 0, 0.5, 1 and t = 0.75 it finds index 2, so k = 1 and f = 0.25 / 0.5 =
    // 0.5. The times must be sorted, which convert() checks.
    k = std::size_t(std::upper_bound(times, times + n, t) - times) - 1;
    const float span = times[k + 1] - times[k];
    f = span > 0 ? (t - times[k]) / span : 0.0f;
}

// Key values are stored as x, y, z, w, while the Quat constructor takes w first.
Quat toQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

}  // namespace

// Overwrites the translation, rotation or scale that each channel drives and leaves the rest of
// the pose as it was. It does not wrap the time: before the first key and after the last one a
// channel holds its end value, so looping is up to the caller.
void sampleClip(const ModelClip& clip, float time, std::vector<NodePose>& pose) {
    for (const ModelChannel& c : clip.channels) {
        // A channel that does not fit the pose or the key arrays is skipped. A negative node turns
        // into a huge size_t and fails the same test, and the sum is done in size_t so that it
        // cannot wrap at 32 bits.
        if (std::size_t(c.node) >= pose.size() || c.count == 0 ||
            std::size_t(c.first) + c.count > std::min(clip.times.size(), clip.values.size()))
            continue;
        const Vec4* values = clip.keyValues(c);
        std::size_t k;
        float f;
        findKeys(clip.keyTimes(c), c.count, time, k, f);
        // The last key has no successor, so it is treated as a step; otherwise values[k + 1] would
        // belong to the next channel or lie past the array.
        const bool step = c.interpolation == ChannelInterpolation::Step || k + 1 >= c.count;
        NodePose& p = pose[std::size_t(c.node)];
        if (c.path == ChannelPath::Rotation) {
            const Quat a = toQuat(values[k]);
            p.rotation = step ? a : glm::slerp(a, toQuat(values[k + 1]), f);
        } else {
            const Vec3 a(values[k]);
            const Vec3 v = step ? a : glm::mix(a, Vec3(values[k + 1]), f);
            (c.path == ChannelPath::Translation ? p.translation : p.scale) = v;
        }
    }
}

void blendPose(std::vector<NodePose>& pose, const std::vector<NodePose>& other, float w,
               const std::vector<std::uint8_t>* mask) {
    // The weight is that of `other`: 0 leaves `pose` as it is, 1 replaces it, and values outside
    // that range are clamped.
    w = clamp01(w);
    if (w <= 0) return;
    const std::size_t n = std::min(pose.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A null mask lets all nodes through. Nodes past the end of a shorter mask count as masked
        // out and keep their pose.
        if (mask && (i >= mask->size() || !(*mask)[i])) continue;
        NodePose& a = pose[i];
        const NodePose& b = other[i];
        a.translation = glm::mix(a.translation, b.translation, w);
        a.scale = glm::mix(a.scale, b.scale, w);
        a.rotation = glm::slerp(a.rotation, b.rotation, w);  // takes the short way
    }
}

// Composes each node's local matrix with its parent's finished matrix, giving transforms relative
// to the model. One pass is enough only because a parent has a lower index than its children, an
// order that orderNodes() sets up.
void nodeMatrices(const ModelAsset& m, const std::vector<NodePose>& pose, std::vector<Mat4>& out) {
    const std::size_t n = std::min(m.nodes.size(), pose.size());
    out.resize(m.nodes.size(), Mat4(1));
    for (std::size_t i = 0; i < n; ++i) {
        const NodePose& p = pose[i];
        Mat4 local = glm::mat4_cast(p.rotation);
        // Scaling the columns of the rotation matrix equals rotation * scale, so a point is scaled
        // first, then rotated, then moved by the translation in column 3.
        local[0] *= p.scale.x;
        local[1] *= p.scale.y;
        local[2] *= p.scale.z;
        local[3] = Vec4(p.translation, 1);
        const int parent = m.nodes[i].parent;
        out[i] = parent >= 0 ? out[std::size_t(parent)] * local : local;
    }
}

// Gives one matrix per joint, in the order that the vertices' joint numbers refer to. `nodes` is
// the result of nodeMatrices() for the current pose. An index that names no skin empties `out`,
// which covers nodes without a skin (-1).
void skinMatrices(const ModelAsset& m, int skin, const std::vector<Mat4>& nodes, std::vector<Mat4>& out) {
    if (skin < 0 || std::size_t(skin) >= m.skins.size()) {
        out.clear();
        return;
    }
    const ModelSkin& s = m.skins[std::size_t(skin)];
    out.resize(s.joints.size());
    for (std::size_t j = 0; j < s.joints.size(); ++j) {
        const std::size_t node = std::size_t(s.joints[j]);
        // Read from the right: the inverse bind matrix takes a vertex from the mesh's bind pose
        // into the joint's space, and the node matrix takes it from there to the joint's present
        // place. inverseBind must have as many entries as joints, which convert() ensures.
        out[j] = (node < nodes.size() ? nodes[node] : Mat4(1)) * s.inverseBind[j];
    }
}

// Marks the root and its descendants with 1, in the form blendPose() takes as its mask, so that a
// clip can drive just one limb. A root that is out of range gives a mask of zeros, which blends
// nothing.
std::vector<std::uint8_t> subtreeMask(const ModelAsset& m, int root) {
    std::vector<std::uint8_t> mask(m.nodes.size(), 0);
    if (root < 0 || std::size_t(root) >= m.nodes.size()) return mask;
    mask[std::size_t(root)] = 1;
    // Parents come before children, so one pass reaches every descendant.
    for (std::size_t i = std::size_t(root) + 1; i < m.nodes.size(); ++i)
        if (m.nodes[i].parent >= 0 && mask[std::size_t(m.nodes[i].parent)]) mask[i] = 1;
    return mask;
}

// ---- 3. Container checks --------------------------------------------------------------------

namespace {

// Puts the value together byte by byte, lowest first, so the result depends neither on the
// machine's byte order nor on the pointer's alignment. The caller must have checked that 4 bytes
// are there.
std::uint32_t readU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;   // "BIN\0"
// The JSON parser recurses once per nesting level, so this bound also limits how much stack a file
// can make it use.
constexpr int kMaxJsonDepth = 64;

// The header and chunk table of a .glb: what the library reads, checked first so that no length
// in the file can make it read outside the bytes.
std::string checkContainer(const std::uint8_t* d, std::size_t size) {
    if (size < 12) return "not a glTF binary file (shorter than its 12-byte header)";
    if (readU32(d) != kMagic) return "not a glTF binary file (no \"glTF\" magic)";
    if (readU32(d + 4) != 2) return "glTF binary version " + std::to_string(readU32(d + 4)) + ", expected 2";
    const std::uint32_t length = readU32(d + 8);
    // The length in the header must match exactly: a shorter file was cut off, and a longer one
    // carries bytes that the header does not account for.
    if (length != size)
        return "the header gives a length of " + std::to_string(length) + " bytes but the file has " +
               std::to_string(size) + " (truncated?)";
    std::size_t at = 12;
    int chunk = 0;
    while (at < size) {
        // Tested before the chunk header is read. It also keeps size - at - 8 below from wrapping
        // around, since size - at is at least 8 from here on.
        if (size - at < 8) return "chunk " + std::to_string(chunk) + " is cut off in its header (truncated)";
        const std::uint32_t len = readU32(d + at), type = readU32(d + at + 4);
        // Compared with what is left and not as at + 8 + len > size, so a length near 2^32 cannot
        // overflow the sum where size_t has 32 bits.
        if (len > size - at - 8)
            return "chunk " + std::to_string(chunk) + " claims " + std::to_string(len) + " bytes, only " +
                   std::to_string(size - at - 8) + " are left (truncated)";
        // The first chunk must be JSON and the second, if there is one, binary data. Chunks after
        // these may have any type, but their lengths are still checked.
        if (chunk == 0 && type != kChunkJson) return "the first chunk is not JSON";
        if (chunk == 1 && type != kChunkBin) return "the second chunk is not binary data";
        if (chunk == 0) {
            // Bracket depth, scanned before the recursive JSON parser sees the text.
            int depth = 0;
            // Brackets inside strings are text and must not count: a node named "arm[[[" adds no
            // depth.
            bool inString = false;
            for (std::size_t i = at + 8; i < at + 8 + len; ++i) {
                const char c = char(d[i]);
                if (inString) {
                    // Steps over the escaped character, so that the quote in \" does not end the
                    // string. If the backslash is the chunk's last byte, i moves past the end and
                    // the loop stops.
                    if (c == '\\') ++i;
                    else if (c == '"') inString = false;
                } else if (c == '"') {
                    inString = true;
                } else if (c == '{' || c == '[') {
                    if (++depth > kMaxJsonDepth) return "JSON nested deeper than 64 levels";
                } else if (c == '}' || c == ']') {
                    --depth;
                }
            }
        }
        // The check on len keeps this at or below size, so the loop ends exactly at the end of the
        // file or returns an error for the leftover bytes.
        at += 8 + std::size_t(len);
        ++chunk;
    }
    if (chunk == 0) return "no JSON chunk";
    return {};
}

// File access for the library: a model is one self-contained file, so every external reference
// is refused (a file must not make the game read other paths).
bool noFileExists(const std::string&, void*) { return false; }
// Hands the path back unexpanded, so no home directory or environment variable is put into it.
std::string keepPath(const std::string& p, void*) { return p; }
// The text goes to the loader's error string, which readModel() builds into its own message.
bool refuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
    if (err) *err += "refers to an external file \"" + path + "\"; models must be self-contained .glb files\n";
    return false;
}
bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "writing is not allowed\n";
    return false;
}

// Images stay encoded; only PNG is accepted, and the front end decodes it when it draws. Many
// images may name one large buffer view, so their copies together are held to the file's limit.
struct ImageBudget {
    // Running totals over the images of one file. keepImageBytes() gets this through its user
    // pointer, so each load needs a fresh one.
    std::size_t images = 0, bytes = 0;
};
constexpr std::size_t kMaxImages = kMaxModelImages;

// Takes the place of the library's own image decoder. It checks the signature and the totals, then
// copies the encoded bytes, which convert() later moves on into the asset's image list.
bool keepImageBytes(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                    const unsigned char* bytes, int size, void* user) {
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The size is tested first, so that memcmp does not read past an image of fewer than 8 bytes.
    if (size < 8 || std::memcmp(bytes, kPng, 8) != 0) {
        if (err) *err += "image " + std::to_string(index) + " is not a PNG\n";
        return false;
    }
    auto& budget = *static_cast<ImageBudget*>(user);
    budget.bytes += std::size_t(size);
    // The totals are raised before the copy is made, so an image that would pass the limit is
    // refused before memory is spent on it.
    if (++budget.images > kMaxImages || budget.bytes > kMaxModelFileBytes) {
        if (err) *err += "more than " + std::to_string(kMaxImages) + " images or their bytes over the file limit\n";
        return false;
    }
    image->image.assign(bytes, bytes + size);
    // Marks the data as still encoded. The size in pixels is unknown without decoding, hence the
    // zeros below.
    image->as_is = true;
    image->width = image->height = 0;
    return true;
}

// ---- 4. Accessors ---------------------------------------------------------------------------

struct Reader {
    // Only a reference: the parsed model must outlive the Reader.
    const tinygltf::Model& g;
    std::string error;

    // Keeps the first message, which lies nearest to the cause, and drops later ones. It returns
    // false so that a check can fail in one statement; convert() writes `return r.fail(...),
    // nullptr` for the same purpose.
    bool fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return false;
    }

    // Bytes per component. 0 marks a type that is not supported, such as double, and read()
    // refuses it.
    static std::size_t componentSize(int type) {
        switch (type) {
            case TINYGLTF_COMPONENT_TYPE_BYTE:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
            case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
            default: return 0;
        }
    }
    // Components per element. The 0 for other types, such as 2 x 2 and 3 x 3 matrices, never
    // equals what a caller of read() asks for, so they are refused there.
    static int componentCount(int type) {
        switch (type) {
            case TINYGLTF_TYPE_SCALAR: return 1;
            case TINYGLTF_TYPE_VEC2: return 2;
            case TINYGLTF_TYPE_VEC3: return 3;
            case TINYGLTF_TYPE_VEC4: return 4;
            case TINYGLTF_TYPE_MAT4: return 16;
            default: return 0;
        }
    }

    // Reads accessor `index` as `want` components per element into floats (normalised integers
    // become 0..1, plain integers keep their value). Every byte read is checked to lie inside the
    // accessor's view and the view inside its buffer.
    bool read(int index, int want, const char* what, std::vector<float>& out, std::size_t maxCount) {
        const std::string name = std::string(what) + " (accessor " + std::to_string(index) + ")";
        if (index < 0 || std::size_t(index) >= g.accessors.size()) return fail(name + " is not there");
        const tinygltf::Accessor& a = g.accessors[std::size_t(index)];
        if (a.sparse.isSparse) return fail(name + " is sparse, which models may not use");
        const std::size_t cs = componentSize(a.componentType);
        const int n = componentCount(a.type);
        if (cs == 0 || n != want) return fail(name + " has the wrong element type");
        // Done before anything is allocated, so a count made up in the file cannot claim a huge
        // amount of memory. It also keeps the products of count and stride below small.
        if (a.count > maxCount) return fail(name + " has " + std::to_string(a.count) + " elements, over the limit");
        if (a.bufferView < 0 || std::size_t(a.bufferView) >= g.bufferViews.size())
            return fail(name + " names buffer view " + std::to_string(a.bufferView) + ", which is not there");
        const tinygltf::BufferView& v = g.bufferViews[std::size_t(a.bufferView)];
        if (v.buffer < 0 || std::size_t(v.buffer) >= g.buffers.size())
            return fail(name + ": its view names buffer " + std::to_string(v.buffer) + ", which is not there");
        const std::size_t bufSize = g.buffers[std::size_t(v.buffer)].data.size();
        // The offset is compared first, so that bufSize - byteOffset cannot wrap, and offset +
        // length is never formed, since that sum could overflow.
        if (v.byteOffset > bufSize || v.byteLength > bufSize - v.byteOffset)
            return fail(name + ": buffer view " + std::to_string(a.bufferView) + " points outside its buffer");
        const std::size_t elem = cs * std::size_t(n);
        // A stride of 0 means that the elements are packed: three floats then follow each other
        // every 12 bytes. Interleaved data gives a larger stride.
        const std::size_t stride = v.byteStride ? v.byteStride : elem;
        if (stride < elem || stride > 255) return fail(name + " has a stride outside its element size..255");
        if (a.count > 0) {
            // The last element needs its own bytes but no padding after it: 3 elements of 12 bytes
            // at a stride of 16 end at 2 * 16 + 12 = 44, not 48.
            const std::size_t last = a.byteOffset + stride * (a.count - 1) + elem;  // bounded by the limits
            // The offset is also tested alone, because one near the top of size_t could wrap the
            // sum to a small `last` that would pass.
            if (a.byteOffset > v.byteLength || last > v.byteLength)
                return fail(name + " reads past the end of buffer view " + std::to_string(a.bufferView));
        }
        const std::uint8_t* base = g.buffers[std::size_t(v.buffer)].data.data() + v.byteOffset + a.byteOffset;
        out.resize(a.count * std::size_t(n));
        for (std::size_t e = 0; e < a.count; ++e) {
            const std::uint8_t* p = base + e * stride;
            for (int c = 0; c < n; ++c) {
                // The values are copied out with memcpy below because nothing here guarantees that
                // q is aligned for their type.
                const std::uint8_t* q = p + std::size_t(c) * cs;
                float f = 0;
                switch (a.componentType) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&f, q, 4); break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: f = a.normalized ? *q / 255.0f : float(*q); break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE: {
                        const auto s = std::int8_t(*q);
                        // A signed byte reaches -128, and -128 / 127 is a little below -1, so the
                        // result is clamped. The 16-bit case does the same for -32768.
                        f = a.normalized ? std::max(s / 127.0f, -1.0f) : float(s);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t s;
                        std::memcpy(&s, q, 2);
                        f = a.normalized ? s / 65535.0f : float(s);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        std::int16_t s;
                        std::memcpy(&s, q, 2);
                        f = a.normalized ? std::max(s / 32767.0f, -1.0f) : float(s);
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
                        std::uint32_t s;
                        std::memcpy(&s, q, 4);
                        // Not scaled even when marked as normalised. A float holds whole numbers
                        // exactly only up to 2^24, which readIndices() allows for.
                        f = float(s);
                        break;
                    }
                }
                // Only float components can fail this. Callers can therefore compare and sort the
                // values without thinking of NaN.
                if (!std::isfinite(f)) return fail(name + " holds a value that is not a finite number");
                // The output is packed whatever the stride was: element e starts at e * n, so the
                // second VEC3 occupies out[3] to out[5].
                out[e * std::size_t(n) + std::size_t(c)] = f;
            }
        }
        return true;
    }

    // Indices: unsigned integers below the vertex limit.
    bool readIndices(int index, std::vector<std::uint32_t>& out, std::size_t maxCount) {
        const std::string name = "indices (accessor " + std::to_string(index) + ")";
        if (index < 0 || std::size_t(index) >= g.accessors.size()) return fail(name + " is not there");
        const tinygltf::Accessor& a = g.accessors[std::size_t(index)];
        // read() would also take signed and float components, so the type is narrowed here; it
        // still makes the remaining checks on the accessor.
        if (a.type != TINYGLTF_TYPE_SCALAR ||
            (a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
             a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
             a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
            return fail(name + " are not unsigned integers");
        std::vector<float> f;
        if (!read(index, 1, "indices", f, maxCount)) return false;
        // Exact below 2^24; anything at or past the vertex limit is out of range either way.
        out.resize(f.size());
        // The clamp keeps the conversion to an integer in range. A clamped index is not lost: no
        // primitive has more than kMaxModelVertices vertices, so the check against the vertex
        // count in convert() refuses it.
        for (std::size_t i = 0; i < f.size(); ++i)
            out[i] = f[i] >= float(kMaxModelVertices) ? std::uint32_t(kMaxModelVertices) : std::uint32_t(f[i]);
        return true;
    }
};

// ---- 5. Conversion --------------------------------------------------------------------------
//
// glTF is right-handed and the engine left-handed, both +Y up and +Z forward: every position,
// direction, rotation and matrix is mirrored on X as it is read, and triangles turn their winding
// back, so a model's left ear stays on its left.

Vec3 mirror(const Vec3& v) { return Vec3(-v.x, v.y, v.z); }
// Mirroring on X keeps a turn about X and reverses turns about Y and Z: a quarter turn about Y, (w
// 0.707, y 0.707), becomes (w 0.707, y -0.707).
Quat mirror(const Quat& q) { return Quat(q.w, q.x, -q.y, -q.z); }
// Takes the matrix by value and edits the copy. Of a translation in column 3 only the x entry
// changes sign, which agrees with mirroring a point.
Mat4 mirror(Mat4 m) {
    // S * m * S with S = diag(-1, 1, 1, 1): the entries of row 0 or column 0 (not both) flip.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if ((c == 0) != (r == 0)) m[c][r] = -m[c][r];
    return m;
}

// A whole number is stored as an integer and a fractional one as a float, so IsInt is asked first.
// Null, lists and objects return false and leave `out` unchanged.
bool readEventArg(const tinygltf::Value& v, EventArg& out) {
    if (v.IsInt()) out.value = v.GetNumberAsInt();
    else if (v.IsReal()) out.value = float(v.GetNumberAsDouble());
    else if (v.IsBool()) out.value = v.Get<bool>();
    else if (v.IsString()) out.value = v.Get<std::string>();
    else return false;
    return true;
}

// Fills clip.events from the animation's extras. clip.duration must be final by then, since the
// event times are checked against it, so convert() calls this after the clip's channels. An
// animation without events is valid and returns true.
bool readEvents(const tinygltf::Animation& anim, ModelClip& clip, Reader& r) {
    const std::string where = "animation \"" + clip.name + "\" extras.events";
    if (!anim.extras.IsObject() || !anim.extras.Has("events")) return true;
    const tinygltf::Value& list = anim.extras.Get("events");
    if (!list.IsArray()) return r.fail(where + " is not a list");
    if (list.ArrayLen() > 1024) return r.fail(where + " holds more than 1024 events");
    for (std::size_t i = 0; i < list.ArrayLen(); ++i) {
        const tinygltf::Value& e = list.Get(int(i));
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!e.IsObject()) return r.fail(at + " is not an object");
        // An unknown key is an error and is not ignored, so a misspelt "arg" is reported and does
        // not silently leave the event without its argument.
        for (const std::string& key : e.Keys())
            if (key != "time" && key != "op" && key != "arg") return r.fail(at + " has an unknown key \"" + key + "\"");
        AnimationEvent ev;
        if (!e.Has("time") || !e.Get("time").IsNumber()) return r.fail(at + ".time is missing or not a number");
        ev.time = float(e.Get("time").GetNumberAsDouble());
        // The small tolerance lets through an event at the clip's end that was rounded up: with a
        // duration of 1 s, 1.00005 passes and 1.001 does not.
        if (!std::isfinite(ev.time) || ev.time < 0 || ev.time > clip.duration + 1e-4f)
            return r.fail(at + ".time lies outside the clip (0.." + std::to_string(clip.duration) + " s)");
        if (!e.Has("op") || !e.Get("op").IsString() || e.Get("op").Get<std::string>().empty())
            return r.fail(at + ".op is missing or not a text");
        ev.op = e.Get("op").Get<std::string>();
        if (e.Has("arg") && !readEventArg(e.Get("arg"), ev.arg))
            return r.fail(at + ".arg is not a number, a text or true/false");
        clip.events.push_back(std::move(ev));
    }
    // The file may list the events in any order. The stable sort keeps events of equal time in the
    // order in which the file gives them.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return true;
}

// Orders the nodes parents first (checking that the children lists form a forest) and returns the
// new index of every file index.
bool orderNodes(const tinygltf::Model& g, std::vector<int>& newIndex, std::vector<int>& order, Reader& r) {
    const std::size_t n = g.nodes.size();
    if (n > kMaxModelNodes) return r.fail("more than " + std::to_string(kMaxModelNodes) + " nodes");
    std::vector<int> parent(n, -1);
    for (std::size_t i = 0; i < n; ++i)
        for (int c : g.nodes[i].children) {
            if (c < 0 || std::size_t(c) >= n)
                return r.fail("node " + std::to_string(i) + " has child " + std::to_string(c) + ", which is not there");
            // A child that already has a parent is refused, including one that the same node lists
            // twice. Together with the self test this leaves at most one parent per node, so the
            // walk below adds no node a second time.
            if (parent[std::size_t(c)] >= 0 || std::size_t(c) == i)
                return r.fail("node " + std::to_string(c) + " has more than one parent");
            parent[std::size_t(c)] = int(i);
        }
    newIndex.assign(n, -1);
    order.clear();
    // Roots come first, in file order. They seed the list that the next loop extends.
    for (std::size_t i = 0; i < n; ++i)
        if (parent[i] < 0) {
            newIndex[i] = int(order.size());
            order.push_back(int(i));
        }
    // The list grows while it is walked, level by level, so a node is appended only after its
    // parent. It is walked by index because push_back may move its storage. If file node 1 is the
    // root with child 0, and 0 has child 2, the order becomes 1, 0, 2 and newIndex is {1, 0, 2}.
    for (std::size_t k = 0; k < order.size(); ++k)
        for (int c : g.nodes[std::size_t(order[k])].children) {
            newIndex[std::size_t(c)] = int(order.size());
            order.push_back(c);
        }
    // The nodes of a cycle all have a parent, so none of them is a root and the walk never reaches
    // them; the list then comes out short.
    if (order.size() != n) return r.fail("the node hierarchy has a cycle");
    return true;
}

// Builds the asset in stages that depend on each other. The node order comes first, because
// joints, parents and channels are translated through newIndex; skins and nodes precede the
// meshes, whose joint numbers are checked against them. On failure it returns null with the reason
// in r.error, and the half-built asset is dropped.
std::shared_ptr<ModelAsset> convert(const tinygltf::Model& g, const std::string& file, Reader& r) {
    auto m = std::make_shared<ModelAsset>();
    m->file = file;
    std::vector<int> newIndex, order;
    if (!orderNodes(g, newIndex, order, r)) return nullptr;

    // Images and materials.
    if (g.images.size() > kMaxImages) return r.fail("more than " + std::to_string(kMaxImages) + " images"), nullptr;
    if (g.skins.size() > kMaxSkins) return r.fail("more than " + std::to_string(kMaxSkins) + " skins"), nullptr;
    for (const tinygltf::Image& img : g.images) {
        if (img.image.empty()) return r.fail("image \"" + img.name + "\" has no data"), nullptr;
        // All images are taken over in file order, so an image index from the file stays valid in
        // the asset.
        m->images.push_back({img.name, std::vector<std::uint8_t>(img.image.begin(), img.image.end())});
    }
    for (const tinygltf::Material& gm : g.materials) {
        ModelMaterial mat;
        mat.name = gm.name;
        const auto& pbr = gm.pbrMetallicRoughness;
        // A colour factor of any other length leaves the material's default colour in place.
        if (pbr.baseColorFactor.size() == 4)
            mat.baseColor = Color(float(pbr.baseColorFactor[0]), float(pbr.baseColorFactor[1]),
                                  float(pbr.baseColorFactor[2]), float(pbr.baseColorFactor[3]));
        mat.roughness = float(pbr.roughnessFactor);
        mat.metallic = float(pbr.metallicFactor);
        const int tex = pbr.baseColorTexture.index;
        if (tex >= 0) {
            if (std::size_t(tex) >= g.textures.size())
                return r.fail("material \"" + gm.name + "\" names texture " + std::to_string(tex) + ", which is not there"),
                       nullptr;
            // The file goes from material to texture to image. Only the image index is kept, so
            // the asset has no texture list.
            const int src = g.textures[std::size_t(tex)].source;
            if (src < 0 || std::size_t(src) >= m->images.size())
                return r.fail("texture " + std::to_string(tex) + " names image " + std::to_string(src) + ", which is not there"),
                       nullptr;
            mat.image = src;
        }
        m->materials.push_back(std::move(mat));
    }

    // Skins (joints renumbered to the new node order).
    for (std::size_t s = 0; s < g.skins.size(); ++s) {
        const tinygltf::Skin& gs = g.skins[s];
        ModelSkin skin;
        if (gs.joints.empty() || gs.joints.size() > kMaxSkinJoints)
            return r.fail("skin " + std::to_string(s) + " has " + std::to_string(gs.joints.size()) +
                          " joints (1 to " + std::to_string(kMaxSkinJoints) + " allowed)"),
                   nullptr;
        // Only the node numbers change. The joints keep their order, because the vertices name a
        // joint by its position in this list.
        for (int j : gs.joints) {
            if (j < 0 || std::size_t(j) >= g.nodes.size())
                return r.fail("skin " + std::to_string(s) + " names joint node " + std::to_string(j) + ", which is not there"),
                       nullptr;
            skin.joints.push_back(newIndex[std::size_t(j)]);
        }
        // glTF lets a skin leave these matrices out, and identity is then the meaning.
        skin.inverseBind.assign(skin.joints.size(), Mat4(1));
        if (gs.inverseBindMatrices >= 0) {
            std::vector<float> f;
            if (!r.read(gs.inverseBindMatrices, 16, "inverse bind matrices", f, kMaxSkinJoints)) return nullptr;
            // More matrices than joints are accepted and the surplus is ignored; fewer would make
            // the loop below read past the end of f.
            if (f.size() / 16 < skin.joints.size())
                return r.fail("skin " + std::to_string(s) + " has fewer inverse bind matrices than joints"), nullptr;
            // glTF stores matrices column by column, as glm does, so 16 floats are taken over
            // directly and then mirrored like the vertices they will act on.
            for (std::size_t j = 0; j < skin.joints.size(); ++j) skin.inverseBind[j] = mirror(glm::make_mat4(&f[j * 16]));
        }
        m->skins.push_back(std::move(skin));
    }

    // Nodes.
    m->nodes.resize(g.nodes.size());
    // k is the new index and order[k] the index in the file, so the asset's nodes come out parents
    // first.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const tinygltf::Node& gn = g.nodes[std::size_t(order[k])];
        ModelNode& node = m->nodes[k];
        node.name = gn.name;
        if (gn.mesh >= 0 && std::size_t(gn.mesh) >= g.meshes.size())
            return r.fail("node \"" + gn.name + "\" names mesh " + std::to_string(gn.mesh) + ", which is not there"), nullptr;
        if (gn.skin >= 0 && std::size_t(gn.skin) >= g.skins.size())
            return r.fail("node \"" + gn.name + "\" names skin " + std::to_string(gn.skin) + ", which is not there"), nullptr;
        // Mesh and skin keep their file numbers, as these lists are not reordered. A negative
        // number means that the node has none and passes the checks above.
        node.mesh = gn.mesh;
        node.skin = gn.skin;
        // A node gives either a whole matrix or separate parts. A pose holds separate parts, so a
        // matrix is taken apart here.
        if (gn.matrix.size() == 16) {
            Mat4 mat(1);
            for (int i = 0; i < 16; ++i) glm::value_ptr(mat)[i] = float(gn.matrix[std::size_t(i)]);
            // Translation, scale and rotation of an affine matrix without shear.
            node.translation = Vec3(mat[3]);
            node.scale = Vec3(glm::length(Vec3(mat[0])), glm::length(Vec3(mat[1])), glm::length(Vec3(mat[2])));
            // A column of length 0 would make the division below produce NaN, and no rotation
            // could be recovered from it.
            if (node.scale.x <= 0 || node.scale.y <= 0 || node.scale.z <= 0)
                return r.fail("node \"" + gn.name + "\" has a matrix without scale"), nullptr;
            glm::mat3 rot(Vec3(mat[0]) / node.scale.x, Vec3(mat[1]) / node.scale.y, Vec3(mat[2]) / node.scale.z);
            node.rotation = glm::normalize(glm::quat_cast(rot));
        } else {
            if (gn.translation.size() == 3)
                node.translation = Vec3(float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2]));
            // The file stores x, y, z, w and Quat takes w first. Normalising makes up for rounding
            // in the file, since mat4_cast expects a unit quaternion.
            if (gn.rotation.size() == 4)
                node.rotation = glm::normalize(Quat(float(gn.rotation[3]), float(gn.rotation[0]),
                                                    float(gn.rotation[1]), float(gn.rotation[2])));
            if (gn.scale.size() == 3) node.scale = Vec3(float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2]));
        }
        // The scale needs no mirroring: flipping X before and after a scale along the axes cancels
        // out.
        node.translation = mirror(node.translation);
        node.rotation = mirror(node.rotation);
        // One NaN or infinity among the summands makes the whole sum not finite, so a single test
        // covers them.
        if (!std::isfinite(node.translation.x + node.translation.y + node.translation.z + node.scale.x + node.scale.y +
                           node.scale.z + node.rotation.w))
            return r.fail("node \"" + gn.name + "\" has a transform that is not finite"), nullptr;
    }
    // The children lists are turned into parent links, both ends in the new numbering.
    // orderNodes() has already checked that the child numbers are in range.
    for (std::size_t i = 0; i < g.nodes.size(); ++i)
        for (int c : g.nodes[i].children) m->nodes[std::size_t(newIndex[std::size_t(c)])].parent = newIndex[i];

    // Meshes. A skinned mesh's joint indices are checked against the smallest skin that uses it.
    std::vector<std::size_t> jointLimit(g.meshes.size(), std::numeric_limits<std::size_t>::max());
    // A mesh shown by two nodes, with skins of 20 and 12 joints, gets the limit 12, so its joint
    // numbers are valid for both. A mesh that no node shows with a skin keeps the maximum, which
    // is tested below as "no skin".
    for (const ModelNode& node : m->nodes)
        if (node.mesh >= 0 && node.skin >= 0)
            jointLimit[std::size_t(node.mesh)] =
                std::min(jointLimit[std::size_t(node.mesh)], m->skins[std::size_t(node.skin)].joints.size());
    // These run over all meshes of the file, so the limits hold for the model as a whole and not
    // for each mesh.
    std::size_t totalVertices = 0, totalIndices = 0, primitives = 0;
    bool anyVertex = false;
    for (std::size_t mi = 0; mi < g.meshes.size(); ++mi) {
        const tinygltf::Mesh& gm = g.meshes[mi];
        ModelMesh mesh;
        mesh.name = gm.name;
        for (std::size_t pi = 0; pi < gm.primitives.size(); ++pi) {
            const tinygltf::Primitive& gp = gm.primitives[pi];
            const std::string at = "mesh \"" + gm.name + "\" primitive " + std::to_string(pi);
            if (++primitives > kMaxPrimitives) return r.fail("more than " + std::to_string(kMaxPrimitives) + " primitives"), nullptr;
            // The library reports a mode that the file leaves out as -1, and glTF's default is
            // triangles.
            if (gp.mode != -1 && gp.mode != TINYGLTF_MODE_TRIANGLES) return r.fail(at + " is not made of triangles"), nullptr;
            if (!gp.targets.empty()) return r.fail(at + " has morph targets, which models may not use"), nullptr;
            // Compared as int, so that -1, meaning no material, passes.
            if (gp.material >= int(m->materials.size()))
                return r.fail(at + " names material " + std::to_string(gp.material) + ", which is not there"), nullptr;
            // Gives the accessor number of a vertex attribute, or -1 when the primitive does not
            // have it.
            auto attr = [&](const char* key) {
                auto it = gp.attributes.find(key);
                return it == gp.attributes.end() ? -1 : it->second;
            };
            ModelPrimitive prim;
            prim.material = gp.material;
            std::vector<float> pos, nrm, uv, joints, weights;
            if (attr("POSITION") < 0) return r.fail(at + " has no POSITION"), nullptr;
            // Only what is left of the vertex limit may be read. totalVertices therefore never
            // passes the limit, and the subtraction cannot wrap for the next primitive.
            if (!r.read(attr("POSITION"), 3, "POSITION", pos, kMaxModelVertices - totalVertices)) return nullptr;
            const std::size_t nv = pos.size() / 3;
            totalVertices += nv;
            // Reads an optional attribute. If it is absent, `out` stays empty, which the loop
            // below takes as "not given". More elements than positions fail in read() through its
            // limit nv, and fewer fail in the comparison here, so indexing by vertex stays in
            // range.
            auto sized = [&](int acc, int comps, const char* what, std::vector<float>& out) {
                if (acc < 0) return true;
                if (!r.read(acc, comps, what, out, nv)) return false;
                if (out.size() != nv * std::size_t(comps)) return r.fail(at + ": " + what + " has another count than POSITION");
                return true;
            };
            if (!sized(attr("NORMAL"), 3, "NORMAL", nrm) || !sized(attr("TEXCOORD_0"), 2, "TEXCOORD_0", uv) ||
                !sized(attr("JOINTS_0"), 4, "JOINTS_0", joints) || !sized(attr("WEIGHTS_0"), 4, "WEIGHTS_0", weights))
                return nullptr;
            if (attr("JOINTS_1") >= 0 || attr("WEIGHTS_1") >= 0)
                return r.fail(at + " has more than 4 weights per vertex"), nullptr;
            if (joints.empty() != weights.empty()) return r.fail(at + " has joints without weights or weights without joints"), nullptr;
            prim.skinned = !joints.empty();
            if (prim.skinned && jointLimit[mi] == std::numeric_limits<std::size_t>::max())
                return r.fail(at + " is skinned but no node gives it a skin"), nullptr;
            prim.vertices.resize(nv);
            for (std::size_t v = 0; v < nv; ++v) {
                ModelVertex& out = prim.vertices[v];
                out.position = mirror(Vec3(pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]));
                // Mirroring keeps the length, so the order of the two steps does not matter to the
                // result.
                if (!nrm.empty()) out.normal = mirror(normalizeSafe(Vec3(nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2])));
                if (!uv.empty()) out.uv = Vec2(uv[v * 2], uv[v * 2 + 1]);
                if (prim.skinned) {
                    float sum = 0;
                    for (int k = 0; k < 4; ++k) {
                        const float j = joints[v * 4 + std::size_t(k)], w = weights[v * 4 + std::size_t(k)];
                        if (w < 0) return r.fail(at + " has a negative weight"), nullptr;
                        // A joint number counts only if its weight is above 0. Unused slots may
                        // hold anything in the file and are stored as joint 0.
                        if (w > 0 && (j < 0 || j >= float(jointLimit[mi])))
                            return r.fail(at + " weights joint " + std::to_string(int(j)) + ", which its skin does not have"),
                                   nullptr;
                        out.joints[std::size_t(k)] = w > 0 ? std::uint16_t(j) : 0;
                        out.weights[k] = w;
                        sum += w;
                    }
                    if (sum <= 1e-6f) return r.fail(at + " has a vertex without weight"), nullptr;
                    // The weights are made to add up to 1: 0.6 and 0.2 become 0.75 and 0.25. The
                    // check on the sum keeps this from dividing by nearly 0.
                    out.weights /= sum;
                }
                // The first vertex of the whole model seeds both corners, so the box does not take
                // in the origin by accident. The positions are those of the meshes, without their
                // nodes' transforms.
                if (!anyVertex) m->boundsMin = m->boundsMax = out.position;
                anyVertex = true;
                m->boundsMin = glm::min(m->boundsMin, out.position);
                m->boundsMax = glm::max(m->boundsMax, out.position);
            }
            if (gp.indices >= 0) {
                if (!r.readIndices(gp.indices, prim.indices, kMaxModelIndices - totalIndices)) return nullptr;
            } else {
                // Without indices the vertices form triangles in their order, so the list 0, 1, 2,
                // ... is written out and users of the asset meet one form only.
                prim.indices.resize(nv);
                for (std::size_t v = 0; v < nv; ++v) prim.indices[v] = std::uint32_t(v);
            }
            totalIndices += prim.indices.size();
            // Needed for the branch without indices, which readIndices() did not limit. It also
            // keeps kMaxModelIndices - totalIndices from wrapping for the next primitive.
            if (totalIndices > kMaxModelIndices) return r.fail("more than " + std::to_string(kMaxModelIndices) + " indices"), nullptr;
            if (prim.indices.size() % 3 != 0) return r.fail(at + " has an index count that is not a multiple of 3"), nullptr;
            // Mirroring turns the triangles inside out, and swapping two corners turns them back:
            // (0, 1, 2) becomes (0, 2, 1). The count must be a multiple of 3 by now, since t + 2
            // is accessed.
            for (std::size_t t = 0; t < prim.indices.size(); t += 3) std::swap(prim.indices[t + 1], prim.indices[t + 2]);
            // After this, a draw call can use the indices without reading outside the vertex list.
            for (std::uint32_t i : prim.indices)
                if (i >= nv) return r.fail(at + " has index " + std::to_string(i) + " past its " + std::to_string(nv) + " vertices"), nullptr;
            m->triangles += prim.indices.size() / 3;
            mesh.primitives.push_back(std::move(prim));
        }
        m->meshes.push_back(std::move(mesh));
    }

    // Animation clips.
    std::size_t keys = 0, channels = 0;
    for (std::size_t ai = 0; ai < g.animations.size(); ++ai) {
        const tinygltf::Animation& ga = g.animations[ai];
        ModelClip clip;
        // An unnamed clip is named by its position, so the third one becomes "animation2". If
        // another clip already has that name, the file is refused, since findClip() could reach
        // only one of them.
        clip.name = ga.name.empty() ? "animation" + std::to_string(ai) : ga.name;
        const std::string at = "animation \"" + clip.name + "\"";
        if (m->findClip(clip.name) >= 0) return r.fail(at + " is there twice"), nullptr;
        for (std::size_t ci = 0; ci < ga.channels.size(); ++ci) {
            if (++channels > kMaxChannels) return r.fail("more than " + std::to_string(kMaxChannels) + " animation channels"), nullptr;
            const tinygltf::AnimationChannel& gc = ga.channels[ci];
            const std::string cat = at + " channel " + std::to_string(ci);
            if (gc.target_node < 0 || std::size_t(gc.target_node) >= g.nodes.size())
                return r.fail(cat + " animates node " + std::to_string(gc.target_node) + ", which is not there"), nullptr;
            ModelChannel ch;
            ch.node = newIndex[std::size_t(gc.target_node)];
            int comps = 3;
            if (gc.target_path == "translation") ch.path = ChannelPath::Translation;
            else if (gc.target_path == "rotation") ch.path = ChannelPath::Rotation, comps = 4;
            else if (gc.target_path == "scale") ch.path = ChannelPath::Scale;
            else return r.fail(cat + " animates \"" + gc.target_path + "\"; only translation, rotation and scale"), nullptr;
            // Samplers are numbered within their own animation, not across the file.
            if (gc.sampler < 0 || std::size_t(gc.sampler) >= ga.samplers.size())
                return r.fail(cat + " names sampler " + std::to_string(gc.sampler) + ", which is not there"), nullptr;
            const tinygltf::AnimationSampler& gs = ga.samplers[std::size_t(gc.sampler)];
            // An empty text counts as LINEAR, glTF's default. Cubic splines are refused because
            // they store three values per key, while the arrays here hold one.
            if (gs.interpolation == "LINEAR" || gs.interpolation.empty()) ch.interpolation = ChannelInterpolation::Linear;
            else if (gs.interpolation == "STEP") ch.interpolation = ChannelInterpolation::Step;
            else return r.fail(cat + " uses " + gs.interpolation + " interpolation; only LINEAR and STEP"), nullptr;
            std::vector<float> times, values;
            // Times and values are each held to what is left of the key limit. `keys` grows by the
            // number of times alone, since the count of values must equal it.
            if (!r.read(gs.input, 1, "key times", times, kMaxModelKeys - keys)) return nullptr;
            if (!r.read(gs.output, comps, "key values", values, kMaxModelKeys - keys)) return nullptr;
            // This also refuses a channel without keys, so times.back() below is valid and
            // sampleClip() finds a value for each time.
            if (times.empty() || values.size() != times.size() * std::size_t(comps))
                return r.fail(cat + " has " + std::to_string(times.size()) + " key times and " +
                              std::to_string(values.size() / std::size_t(comps)) + " values"),
                       nullptr;
            keys += times.size();
            // All channels of a clip share one pair of arrays. Times and values grow by the same
            // number of entries, so one first and count serve for both: after a channel with 3
            // keys the next one starts at 3.
            ch.first = std::uint32_t(clip.times.size());
            ch.count = std::uint32_t(times.size());
            clip.times.insert(clip.times.end(), times.begin(), times.end());
            for (std::size_t k = 0; k < times.size(); ++k) {
                // Two keys at the same time are allowed and make a jump. Going backwards is not,
                // because findKeys() searches the times by halves.
                if (times[k] < 0 || (k > 0 && times[k] < times[k - 1]))
                    return r.fail(cat + " has key times that run backwards or below 0"), nullptr;
                // Translations and scales leave the fourth component 0, so that both kinds of key
                // fit one array of Vec4.
                Vec4 v(values[k * std::size_t(comps)], values[k * std::size_t(comps) + 1],
                       values[k * std::size_t(comps) + 2], comps == 4 ? values[k * 4 + 3] : 0.0f);
                if (comps == 4) {
                    const float len = glm::length(v);
                    if (len < 1e-6f) return r.fail(cat + " has a rotation key of length 0"), nullptr;
                    // slerp expects unit quaternions, so the keys are normalised once here and not
                    // at each sample.
                    v /= len;
                    v = Vec4(v.x, -v.y, -v.z, v.w);  // mirrored as the nodes are
                } else if (ch.path == ChannelPath::Translation) {
                    v.x = -v.x;
                }
                clip.values.push_back(v);
            }
            // The clip lasts as long as its longest channel; shorter ones hold their last key
            // until then.
            clip.duration = std::max(clip.duration, times.back());
            clip.channels.push_back(ch);
        }
        if (!readEvents(ga, clip, r)) return nullptr;
        m->clips.push_back(std::move(clip));
    }
    return m;
}

}  // namespace

// ---- 6. Entry points ------------------------------------------------------------------------

std::shared_ptr<ModelAsset> readModel(const std::uint8_t* data, std::size_t size, const std::string& file,
                                      std::string& error) {
    error.clear();
    // Puts the file's name in front of the reason. The nullptr it returns converts to the empty
    // shared_ptr that callers test for.
    auto failWith = [&](const std::string& what) {
        error = file + ": " + what;
        return nullptr;
    };
    // Comes first, so that the bytes are not even scanned when there are too many.
    if (size > kMaxModelFileBytes)
        return failWith("the file has " + std::to_string(size) + " bytes, over the limit of " +
                        std::to_string(kMaxModelFileBytes));
    // Must stay ahead of the loader, which relies on the lengths and the nesting depth checked
    // here.
    if (std::string why = checkContainer(data, size); !why.empty()) return failWith(why);

    tinygltf::TinyGLTF loader;
    // Must be set before the load, as the library would otherwise use its own functions and open
    // files that the model refers to.
    loader.SetFsCallbacks({&noFileExists, &keepPath, &refuseRead, &refuseWrite, nullptr});
    ImageBudget budget;
    // The loader keeps a pointer to `budget`, which therefore has to live until the load has
    // finished.
    loader.SetImageLoader(&keepImageBytes, &budget);
    tinygltf::Model g;
    std::string err, warn;
    bool ok = false;
    // Exceptions raised while parsing become an ordinary error, so callers have one way of failing
    // to handle.
    try {
        ok = loader.LoadBinaryFromMemory(&g, &err, &warn, data, unsigned(size), "", tinygltf::REQUIRE_VERSION);
    } catch (const std::exception& e) {
        err = e.what();
        ok = false;
    }
    if (!ok) {
        while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
        // The library ends its messages with line breaks; these were trimmed so that the text fits
        // inside the parentheses.
        return failWith("not a valid glTF model (" + (err.empty() ? std::string("the parser gave no reason") : err) + ")");
    }
    Reader r{g, {}};
    auto m = convert(g, file, r);
    if (!m) return failWith(r.error.empty() ? "not a valid model" : r.error);
    return m;
}

// Reads the whole file into memory and passes it to readModel(). On failure it returns null and
// `error` starts with the path, in either function.
std::shared_ptr<ModelAsset> loadModelFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = path.string() + ": cannot read (" + ec.message() + ")";
        return nullptr;
    }
    // The size is checked before the buffer is allocated, although readModel() checks it again for
    // callers that bring their own bytes.
    if (size > kMaxModelFileBytes) {
        error = path.string() + ": the file has " + std::to_string(size) + " bytes, over the limit of " +
                std::to_string(kMaxModelFileBytes);
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(size);
    // A file that has become shorter since its size was taken makes the read fail, so a partly
    // filled buffer is never parsed.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        error = path.string() + ": cannot read";
        return nullptr;
    }
    return readModel(bytes.data(), bytes.size(), path.string(), error);
}

}  // namespace pw
