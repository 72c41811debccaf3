// The model cache's entries: written from a loaded ModelAsset, read back with every count checked
// before anything is allocated and every index checked before anything follows it.
//
// Contents: 1. the entry  2. writing  3. reading  4. loading through the cache
#include "platform/render/model_cache.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace pw {

// The vertex arrays are stored as they lie in memory.
static_assert(std::is_trivially_copyable_v<ModelVertex> && sizeof(ModelVertex) == 56);
// serialize copies vertices out as raw bytes and readPayload copies them back the same way, so
// these offsets are part of the entry's format. A changed layout has to stop the build here and be
// matched by a new kFormatVersion; otherwise entries already on disk would be read with their
// fields shifted.
static_assert(offsetof(ModelVertex, normal) == 12 && offsetof(ModelVertex, uv) == 24 &&
              offsetof(ModelVertex, joints) == 32 && offsetof(ModelVertex, weights) == 40);
static_assert(sizeof(Mat4) == 64 && sizeof(Vec4) == 16);

namespace {

// ---- 1. The entry -----------------------------------------------------------------------------

constexpr char kMagic[8] = {'P', 'W', 'M', 'O', 'D', 'E', 'L', 'C'};

// serialize reserves kHeaderSize bytes and read skips as many, while CacheEntryHeader works with
// its own kSize. If the two differed, the payload would begin at the wrong byte.
static_assert(CacheEntryHeader::kSize == ModelCache::kHeaderSize);

// Event arguments as the glTF reader makes them: none, an integer, a number, true/false, a text.
enum ArgKind : std::uint32_t { kArgNone, kArgInt, kArgFloat, kArgBool, kArgString };

// ---- 2. Writing -----------------------------------------------------------------------------

struct Out {
    // The entry grows here from its first byte, header space included, so pad() aligns to the
    // start of the entry and not to the start of the current item.
    std::string s;
    void raw(const void* p, std::size_t n) { s.append(static_cast<const char*>(p), n); }
    // Values go out in the machine's own byte order and with whatever padding bytes the type has.
    // ModelChannel is therefore written field by field in serialize and not through one put.
    template <class T>
    void put(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        raw(&v, sizeof v);
    }
    // Sizes are stored in 32 bits, the width In::count reads back; a larger size would lose its
    // upper bits here.
    void u32(std::size_t v) { put(std::uint32_t(v)); }
    void i32(int v) { put(std::int32_t(v)); }
    // Fills up to the next multiple of four: at size 5 it adds (4 - 1) % 4 = 3 zeros, and at size
    // 8 the outer % 4 turns the 4 into 0. In::skipPad works from the item's length alone, so the
    // two agree only while each item starts at a multiple of four. Whatever is written between
    // items has to keep to that.
    void pad() { s.append((4 - s.size() % 4) % 4, '\0'); }
    void str(const std::string& t) {
        u32(t.size());
        raw(t.data(), t.size());
        pad();
    }
    // The order w, x, y, z is spelled out, so the entry does not depend on how Quat lays out its
    // members. In::quat hands the four floats to the constructor in the same order.
    void quat(const Quat& q) {
        const float f[4] = {q.w, q.x, q.y, q.z};
        put(f);
    }
};

// ---- 3. Reading -----------------------------------------------------------------------------

struct In {
    // A cursor over bytes it does not own: p moves forward and left shrinks by the same amount, so
    // p + left stays at the end of the entry. The bytes have to outlive the reader, but not the
    // model, whose strings and arrays are copies.
    const std::uint8_t* p;
    std::size_t left;
    std::string why;

    // The first reason wins. When a string argument of an event is cut short, count has already
    // noted why, and the broader message added by readPayload afterwards is dropped. It returns
    // false so that a check can end with `return in.fail(...)`.
    bool fail(std::string what) {
        if (why.empty()) why = std::move(what);
        return false;
    }
    // Nothing is consumed when the bytes run out, and `out` is left untouched, so callers must not
    // use it after a false.
    bool raw(void* out, std::size_t n) {
        if (n > left) return fail("truncated");
        if (n) std::memcpy(out, p, n);
        p += n;
        left -= n;
        return true;
    }
    template <class T>
    bool get(T& v) {
        return raw(&v, sizeof v);
    }
    bool i32(int& v) {
        std::int32_t x;
        if (!get(x)) return false;
        v = x;
        return true;
    }
    // A count of at most `limit` things of at least `each` bytes that the bytes left can hold.
    bool count(std::size_t& n, std::size_t limit, std::size_t each, const char* what) {
        // Both tests come before the caller allocates. With 100 bytes left after the count, two
        // vertices of 56 bytes need 112 and are refused, even if the limit would allow them. The
        // product is taken in 64 bits so that a large count cannot wrap to a small one.
        std::uint32_t c;
        if (!get(c)) return false;
        if (c > limit) return fail(fmt::format("{} {} over the limit of {}", c, what, limit));
        if (std::uint64_t(c) * each > left) return fail(fmt::format("{} {} do not fit in the bytes left", c, what));
        n = c;
        return true;
    }
    // Skips the zeros Out::pad added, worked out from the item's length: 5 bytes are followed by
    // 3, and 8 by none. The min with left keeps the cursor from passing the end of the entry.
    void skipPad(std::size_t n) {
        const std::size_t pad = std::min((4 - n % 4) % 4, left);
        p += pad;
        left -= pad;
    }
    bool str(std::string& t) {
        std::size_t n;
        // The limit is the whole 32-bit range, so what really bounds a name is the bytes left in
        // the entry.
        if (!count(n, std::numeric_limits<std::uint32_t>::max(), 1, "name bytes")) return false;
        t.assign(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        skipPad(n);
        return true;
    }
    // `n` things straight into `out`: one copy, no element constructed first. The entry's bytes
    // are an array of bytes, in which these implicit-lifetime types may be read where aligned.
    template <class T>
    bool take(std::vector<T>& out, std::size_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        // take reads no count itself: n must already be bounded, either by count() or by being the
        // size of an array read before. That also keeps this product in range.
        const std::size_t bytes = n * sizeof(T);
        if (bytes > left) return fail("truncated");
        if (reinterpret_cast<std::uintptr_t>(p) % alignof(T) == 0) {
            const T* first = reinterpret_cast<const T*>(p);
            out.assign(first, first + n);
        } else {
            out.resize(n);
            // The data pointer of an empty vector may be null, which memcpy does not accept even
            // for zero bytes.
            if (n) std::memcpy(out.data(), p, bytes);
        }
        p += bytes;
        left -= bytes;
        skipPad(bytes);
        return true;
    }
    template <class T>
    bool array(std::vector<T>& out, std::size_t limit, const char* what) {
        // The element count comes first in the entry, then the elements, then the padding that
        // take skips. The size of T is passed as the smallest size of an element, so the resize or
        // assign in take cannot ask for more than the entry holds.
        std::size_t n;
        if (!count(n, limit, sizeof(T), what)) return false;
        return take(out, n);
    }
    bool quat(Quat& q) {
        float f[4];
        if (!get(f)) return false;
        q = Quat(f[0], f[1], f[2], f[3]);
        return true;
    }
};

// A float is not finite when its exponent bits are all set: then, and only then, adding one to
// the exponent carries into the sign bit. OR-ing that over a run tells for the whole run, with
// no branch and no chain longer than one instruction.
inline std::uint32_t notFiniteBit(std::uint32_t bits) { return (bits & 0x7f800000u) + 0x00800000u; }

// No NaN or infinity among `n` floats.
bool finite(const void* f, std::size_t n) {
    // Reads through memcpy, so the floats need no alignment. For n = 35 the first loop takes two
    // blocks of 16 and the second the last 3; n = 0 counts as finite.
    const auto* p = static_cast<const std::uint8_t*>(f);
    constexpr std::size_t kBlock = 16;  // words a block, read as one run so the loop becomes vector code
    // Collects the sum of each word. An infinity gives 0x7f800000 + 0x00800000 = 0x80000000, with
    // the top bit set, while the largest finite float gives 0x7f000000 + 0x00800000 = 0x7f800000,
    // with it clear. Only that top bit is looked at in the end.
    std::uint32_t bad = 0;
    std::size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        std::uint32_t b[kBlock];
        std::memcpy(b, p + 4 * i, sizeof b);
        for (std::size_t k = 0; k < kBlock; ++k) bad |= notFiniteBit(b[k]);
    }
    for (; i < n; ++i) {
        std::uint32_t b;
        std::memcpy(&b, p + 4 * i, 4);
        bad |= notFiniteBit(b);
    }
    return (bad & 0x80000000u) == 0;
}
bool finite(const Vec3& v) { return finite(&v, 3); }

// Whether every float of the vertices (position, normal, uv, weights) is finite, widening
// lo..hi to their positions. Blocks of four vertices are read as one run of words against a
// mask of the float words, and the bounds kept in four sets, so that the compiler makes vector
// code of both and no chain waits on itself.
static_assert(sizeof(ModelVertex) == 56 && offsetof(ModelVertex, joints) == 32 && offsetof(ModelVertex, weights) == 40,
              "the vertex scan knows where the floats of a vertex are");
// lo and hi must hold real starting bounds on entry, since they are only ever widened. With n = 0
// they come back unchanged and the result is true. After a false the bounds mean nothing and the
// caller drops them.
bool scanVertices(const ModelVertex* v, std::size_t n, float lo[3], float hi[3]) {
    constexpr std::size_t kWords = 14, kBlock = 4;
    // Words 8 and 9 of each 14-word vertex are bytes 32 to 39, the joint indices. They are
    // integers whose bits could look like an infinity, so their mask is 0: the sum is then just
    // 0x00800000 and never sets the top bit.
    static constexpr auto kMask = [] {
        std::array<std::uint32_t, kWords * kBlock> m{};
        for (std::size_t i = 0; i < m.size(); ++i) m[i] = (i % kWords == 8 || i % kWords == 9) ? 0u : 0x7f800000u;
        return m;
    }();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(v);
    std::uint32_t bad = 0;
    float l[kBlock][4], h[kBlock][4];
    // All four sets start from the caller's bounds, so a set that sees no vertex adds nothing when
    // they are merged. The fourth lane has no bound of its own; it is seeded from x and never
    // merged.
    for (std::size_t b = 0; b < kBlock; ++b)
        for (int c = 0; c < 4; ++c) l[b][c] = lo[c < 3 ? c : 0], h[b][c] = hi[c < 3 ? c : 0];
    const std::size_t blocks = n / kBlock;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::uint8_t* p = bytes + i * kBlock * sizeof(ModelVertex);
        std::uint32_t w[kWords * kBlock];
        std::memcpy(w, p, sizeof w);
        for (std::size_t k = 0; k < kWords * kBlock; ++k) bad |= (w[k] & kMask[k]) + 0x00800000u;
        for (std::size_t b = 0; b < kBlock; ++b) {
            float q[4];  // position and the normal's x, which only fills the lane
            std::memcpy(q, p + b * sizeof(ModelVertex), sizeof q);
            for (int c = 0; c < 4; ++c) {
                l[b][c] = std::min(l[b][c], q[c]);
                h[b][c] = std::max(h[b][c], q[c]);
            }
        }
    }
    // The vertices left over after the blocks go into set 0: of 10 vertices, two blocks cover 8
    // and this loop takes the last 2.
    for (std::size_t i = blocks * kBlock; i < n; ++i) {
        std::uint32_t w[kWords];
        std::memcpy(w, bytes + i * sizeof(ModelVertex), sizeof w);
        for (std::size_t k = 0; k < kWords; ++k) bad |= (w[k] & kMask[k]) + 0x00800000u;
        for (int c = 0; c < 3; ++c) {
            l[0][c] = std::min(l[0][c], v[i].position[c]);
            h[0][c] = std::max(h[0][c], v[i].position[c]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(std::min(l[0][c], l[1][c]), std::min(l[2][c], l[3][c]));
        hi[c] = std::max(std::max(h[0][c], h[1][c]), std::max(h[2][c], h[3][c]));
    }
    return (bad & 0x80000000u) == 0;
}
bool finite(const Quat& q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

static_assert(sizeof(ModelChannel) == 16 && offsetof(ModelChannel, path) == 4 && offsetof(ModelChannel, interpolation) == 5 &&
                  offsetof(ModelChannel, first) == 8 && offsetof(ModelChannel, count) == 12,
              "an entry's channels are read as ModelChannel whole");

// Reads the payload in exactly the order serialize writes it, so a change to one needs the same
// change in the other and a new kFormatVersion. It stops at the first fault and leaves m partly
// filled; read() then discards it. All six counts come first because nodes refer to meshes, which
// are stored after them.
bool readPayload(In& in, ModelAsset& m) {
    std::uint32_t counts[6];
    if (!in.get(counts)) return false;
    const std::size_t nImages = counts[0], nMaterials = counts[1], nSkins = counts[2], nNodes = counts[3],
                      nMeshes = counts[4], nClips = counts[5];
    if (nImages > kMaxModelImages || nSkins > kMaxSkins || nNodes > kMaxModelNodes)
        return in.fail("more images, skins or nodes than a model may have");
    // Each thing takes at least a few bytes, so no count allocates past what the entry holds.
    if (std::uint64_t(nImages) + nMaterials + nSkins + nNodes + nMeshes + nClips > in.left / 4)
        return in.fail("counts that do not fit in the entry");

    m.images.resize(nImages);
    std::size_t imageBytes = 0;
    for (std::size_t i = 0; i < nImages; ++i) {
        ModelImage& img = m.images[i];
        if (!in.str(img.name) || !in.array(img.png, kMaxModelFileBytes, "image bytes")) return false;
        static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        // The limit holds for all images together as well as for each one, so the running sum is
        // tested after every image. Only the eight-byte PNG signature is compared here; the
        // picture itself is not decoded.
        imageBytes += img.png.size();
        if (img.png.size() < 8 || std::memcmp(img.png.data(), kPng, 8) != 0 || imageBytes > kMaxModelFileBytes)
            return in.fail(fmt::format("image {} is not a PNG or over the limit", i));
    }

    m.materials.resize(nMaterials);
    for (std::size_t i = 0; i < nMaterials; ++i) {
        ModelMaterial& mat = m.materials[i];
        float f[6];
        // The six floats are the colour's r, g, b and a, then roughness and metallic, as serialize
        // lays them out. An image of -1 means none.
        if (!in.str(mat.name) || !in.get(f) || !in.i32(mat.image)) return false;
        if (!finite(f, 6)) return in.fail(fmt::format("material {} has numbers that are not finite", i));
        mat.baseColor = Color(f[0], f[1], f[2], f[3]);
        mat.roughness = f[4];
        mat.metallic = f[5];
        if (mat.image < -1 || mat.image >= int(nImages)) return in.fail(fmt::format("material {} names a missing image", i));
    }

    m.skins.resize(nSkins);
    for (std::size_t s = 0; s < nSkins; ++s) {
        ModelSkin& skin = m.skins[s];
        if (!in.array(skin.joints, kMaxSkinJoints, "skin joints")) return false;
        // Beyond being useless, a skin without joints would clash with jointLimit below, where 0
        // stands for a mesh no skin has been found for.
        if (skin.joints.empty()) return in.fail(fmt::format("skin {} has no joints", s));
        for (int j : skin.joints)
            if (j < 0 || std::size_t(j) >= nNodes) return in.fail(fmt::format("skin {} names a missing joint node", s));
        // No count is stored for the matrices: there is one for each joint, and serialize fills up
        // missing ones to keep it so.
        if (!in.take(skin.inverseBind, skin.joints.size())) return false;
        if (!finite(&skin.inverseBind[0][0][0], skin.inverseBind.size() * 16))
            return in.fail(fmt::format("skin {} has matrices that are not finite", s));
    }

    m.nodes.resize(nNodes);
    for (std::size_t i = 0; i < nNodes; ++i) {
        ModelNode& n = m.nodes[i];
        if (!in.str(n.name) || !in.i32(n.parent) || !in.get(n.translation) || !in.quat(n.rotation) || !in.get(n.scale) ||
            !in.i32(n.mesh) || !in.i32(n.skin))
            return false;
        // A parent must have a smaller index than its child, so node 0 can only have -1 and no
        // cycle can arise. Code that walks the nodes in order can rely on the parent having been
        // handled already.
        if (n.parent < -1 || n.parent >= int(i)) return in.fail(fmt::format("node {} comes before its parent", i));
        if (n.mesh < -1 || n.mesh >= int(nMeshes) || n.skin < -1 || n.skin >= int(nSkins))
            return in.fail(fmt::format("node {} names a missing mesh or skin", i));
        if (!finite(n.translation) || !finite(n.rotation) || !finite(n.scale))
            return in.fail(fmt::format("node {} has a transform that is not finite", i));
    }

    // A skinned mesh's joints lie inside the smallest skin that uses it, as the reader checks.
    std::vector<std::size_t> jointLimit(nMeshes, 0);
    for (const ModelNode& n : m.nodes)
        if (n.mesh >= 0 && n.skin >= 0) {
            // The smallest skin counts because the same vertices are drawn with each of them: a
            // mesh used with skins of 30 and 20 joints gets the limit 20, so its joint indices are
            // valid in both.
            std::size_t& lim = jointLimit[std::size_t(n.mesh)];
            const std::size_t joints = m.skins[std::size_t(n.skin)].joints.size();
            lim = lim == 0 ? joints : std::min(lim, joints);
        }
    std::size_t vertices = 0, indices = 0, primitives = 0;
    bool anyVertex = false;
    m.meshes.resize(nMeshes);
    for (std::size_t mi = 0; mi < nMeshes; ++mi) {
        ModelMesh& mesh = m.meshes[mi];
        std::size_t nPrims;
        // What earlier meshes used is taken off the limit, which makes it a limit for the whole
        // model. The subtraction cannot go below zero, since each count was held to the remainder
        // before being added. The 16 bytes are the least a primitive takes: material, skinned
        // flag, vertex count and index count.
        if (!in.str(mesh.name) || !in.count(nPrims, kMaxPrimitives - primitives, 16, "primitives")) return false;
        primitives += nPrims;
        mesh.primitives.resize(nPrims);
        for (std::size_t pi = 0; pi < nPrims; ++pi) {
            ModelPrimitive& prim = mesh.primitives[pi];
            std::uint32_t skinned;
            if (!in.i32(prim.material) || !in.get(skinned)) return false;
            if (prim.material < -1 || prim.material >= int(nMaterials) || skinned > 1)
                return in.fail(fmt::format("mesh {} primitive {} is malformed", mi, pi));
            prim.skinned = skinned == 1;
            // Without a skin there is no joint count to check the vertices against, so a skinned
            // primitive has to be reached by at least one node that has both this mesh and a skin.
            if (prim.skinned && jointLimit[mi] == 0)
                return in.fail(fmt::format("mesh {} primitive {} is skinned but no node gives it a skin", mi, pi));
            if (!in.array(prim.vertices, kMaxModelVertices - vertices, "vertices") ||
                !in.array(prim.indices, kMaxModelIndices - indices, "indices"))
                return false;
            vertices += prim.vertices.size();
            indices += prim.indices.size();
            const std::size_t nv = prim.vertices.size();
            if (prim.indices.size() % 3 != 0) return in.fail(fmt::format("mesh {} primitive {} has a partial triangle", mi, pi));
            // Four independent maxima in locals, so the loop neither waits on itself nor on memory.
            std::uint32_t top0 = 0, top1 = 0, top2 = 0, top3 = 0;
            const std::uint32_t* idx = prim.indices.data();
            const std::size_t ni = prim.indices.size();
            for (std::size_t i = 0; i + 3 < ni; i += 4) {
                top0 = idx[i] > top0 ? idx[i] : top0;
                top1 = idx[i + 1] > top1 ? idx[i + 1] : top1;
                top2 = idx[i + 2] > top2 ? idx[i + 2] : top2;
                top3 = idx[i + 3] > top3 ? idx[i + 3] : top3;
            }
            // The tail starts at the last multiple of four: with 6 indices the loop above covers 0
            // to 3 and this one 4 and 5.
            for (std::size_t i = ni & ~std::size_t(3); i < ni; ++i) top0 = idx[i] > top0 ? idx[i] : top0;
            const std::uint32_t top = std::max(std::max(top0, top1), std::max(top2, top3));
            // Testing the largest index covers them all. The empty case is left out because top is
            // then 0, which would wrongly refuse a primitive with neither vertices nor indices.
            if (!prim.indices.empty() && top >= nv)
                return in.fail(fmt::format("mesh {} primitive {} has an index past its vertices", mi, pi));
            const std::size_t limit = prim.skinned ? jointLimit[mi] : 0;
            bool ok = true;
            float lo[3], hi[3];
            // The first primitive with vertices starts the bounds from its own first position, so
            // the values a new ModelAsset holds never enter the box. Later ones widen what is
            // there. The bounds are those of the stored positions, with no node transform applied.
            if (nv > 0 && !anyVertex) {
                for (int c = 0; c < 3; ++c) lo[c] = hi[c] = prim.vertices[0].position[c];
            } else {
                for (int c = 0; c < 3; ++c) lo[c] = m.boundsMin[c], hi[c] = m.boundsMax[c];
            }
            ok &= scanVertices(prim.vertices.data(), nv, lo, hi);
            if (prim.skinned) {
                bool fits = true;
                // A joint index only matters where its weight is not zero, so unused slots may
                // hold any index. With a limit of 20, joint 25 passes at weight 0 and fails at
                // weight 0.5. The single & and | evaluate every part and so avoid branches in the
                // loop.
                for (const ModelVertex& v : prim.vertices)
                    for (int k = 0; k < 4; ++k)
                        fits &= (v.weights[k] >= 0) & ((v.weights[k] == 0) | (v.joints[std::size_t(k)] < limit));
                ok &= fits;
            }
            if (!ok) return in.fail(fmt::format("mesh {} primitive {} has a malformed vertex", mi, pi));
            // A primitive without vertices must neither set the bounds nor mark them as started.
            if (nv > 0) {
                m.boundsMin = Vec3(lo[0], lo[1], lo[2]);
                m.boundsMax = Vec3(hi[0], hi[1], hi[2]);
                anyVertex = true;
            }
            m.triangles += prim.indices.size() / 3;
        }
    }

    std::size_t channels = 0, keys = 0;
    m.clips.resize(nClips);
    for (std::size_t ci = 0; ci < nClips; ++ci) {
        ModelClip& clip = m.clips[ci];
        std::size_t nChannels, nEvents;
        if (!in.str(clip.name) || !in.count(nChannels, kMaxChannels - channels, 16, "channels")) return false;
        // Clip names are unique within a model, so a name picks out one clip. Each name is
        // compared with those of the clips before it.
        for (std::size_t k = 0; k < ci; ++k)
            if (m.clips[k].name == clip.name) return in.fail(fmt::format("clip \"{}\" is there twice", clip.name));
        channels += nChannels;
        // The clip's keys in two blocks, then each channel's run of them.
        if (!in.array(clip.times, kMaxModelKeys - keys, "key times") || !in.take(clip.values, clip.times.size()))
            return false;
        keys += clip.times.size();
        if (!finite(clip.times.data(), clip.times.size()) || !finite(clip.values.data(), clip.values.size() * 4))
            return in.fail(fmt::format("clip \"{}\" has keys that are not finite", clip.name));
        if (!in.take(clip.channels, nChannels)) return false;
        for (std::size_t chi = 0; chi < nChannels; ++chi) {
            const ModelChannel& ch = clip.channels[chi];
            // The path and interpolation were copied in as raw bytes, so they may hold numbers
            // that are no enumerator. They are checked here, before anything switches on them.
            if (ch.node < 0 || std::size_t(ch.node) >= nNodes || std::uint8_t(ch.path) > std::uint8_t(ChannelPath::Scale) ||
                std::uint8_t(ch.interpolation) > std::uint8_t(ChannelInterpolation::Step))
                return in.fail(fmt::format("clip \"{}\" channel {} is malformed", clip.name, chi));
            // Written as a subtraction because first + count could wrap in 32 bits. With 10 keys,
            // first 8 and count 4, the test is 4 > 10 - 8 and the channel is refused; first > size
            // is tested before it so that the difference stays valid.
            if (ch.count == 0 || ch.first > clip.times.size() || ch.count > clip.times.size() - ch.first)
                return in.fail(fmt::format("clip \"{}\" channel {} has keys outside the clip's", clip.name, chi));
            const float* t = clip.keyTimes(ch);
            bool ok = t[0] >= 0;
            // Equal neighbouring times are allowed, a step back is not. With the first time at
            // least 0, the last one is the channel's latest, and the clip's duration grows to the
            // largest of these.
            for (std::size_t k = 1; k < ch.count; ++k) ok &= t[k] >= t[k - 1];
            if (!ok) return in.fail(fmt::format("clip \"{}\" channel {} has malformed keys", clip.name, chi));
            clip.duration = std::max(clip.duration, t[ch.count - 1]);
        }
        // Events follow the channels because their times are checked against the duration the
        // channels have just given. The 12 bytes are an event's time, the length of its op and its
        // argument kind.
        if (!in.count(nEvents, 1024, 12, "events")) return false;
        clip.events.resize(nEvents);
        for (std::size_t ei = 0; ei < nEvents; ++ei) {
            AnimationEvent& ev = clip.events[ei];
            std::uint32_t kind;
            if (!in.get(ev.time) || !in.str(ev.op) || !in.get(kind)) return false;
            // The small allowance admits an event placed at the very end whose time was rounded
            // up: with a duration of 1.5, an event at 1.50005 passes and one at 1.6 does not.
            // Events have to be in time order, though several may share a time.
            if (!std::isfinite(ev.time) || ev.time < 0 || ev.time > clip.duration + 1e-4f || ev.op.empty() ||
                (ei > 0 && ev.time < clip.events[ei - 1].time))
                return in.fail(fmt::format("clip \"{}\" event {} is malformed", clip.name, ei));
            bool ok = true;
            switch (kind) {
                // The argument keeps its default value, which serialize writes back as kArgNone.
                case kArgNone: break;
                case kArgInt: {
                    std::int32_t v;
                    ok = in.get(v);
                    ev.arg.value = int(v);
                    break;
                }
                case kArgFloat: {
                    float v;
                    ok = in.get(v) && std::isfinite(v);
                    ev.arg.value = v;
                    break;
                }
                case kArgBool: {
                    std::uint32_t v;
                    ok = in.get(v) && v <= 1;
                    ev.arg.value = v == 1;
                    break;
                }
                case kArgString: {
                    std::string v;
                    ok = in.str(v);
                    ev.arg.value = std::move(v);
                    break;
                }
                default: ok = false;
            }
            if (!ok) return in.fail(fmt::format("clip \"{}\" event {} has a malformed argument", clip.name, ei));
        }
    }
    // Bytes left over mean that the writer and this reader disagree about the layout, so the whole
    // entry is refused even though each part read well.
    if (in.left != 0) return in.fail("bytes after the model");
    return true;
}

}  // namespace

std::uint64_t ModelCache::key(const std::uint8_t* glb, std::size_t size) {
    return contentKey(glb, size, kFormatVersion);
}

// The name comes from the model file's path and not its contents, so a changed model replaces its
// own entry instead of leaving the old one beside it. The path is made absolute and normalized
// first: "models/./dog.glb" and "models/dog.glb" share an entry. If no absolute path can be found,
// the path is hashed as given.
std::filesystem::path ModelCache::pathFor(const std::filesystem::path& modelFile) {
    std::error_code ec;
    std::filesystem::path abs = modelFile.is_absolute() ? modelFile : std::filesystem::absolute(modelFile, ec);
    if (ec) abs = modelFile;
    const std::string name = abs.lexically_normal().string();
    const std::uint64_t h = hashBytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size(), 0x3c6ef372fe94f82bull);
    return DataDir::file(fmt::format("modelcache/{:016x}.pwmodel", h), DataKind::Cache);
}

std::string ModelCache::serialize(const ModelAsset& m, const Source& source) {
    Out o;
    // Zeros hold the header's place until the payload is complete; CacheEntryHeader::write fills
    // it in at the end. The temporary string lives until the end of this statement, long enough
    // for raw to copy it.
    o.raw(std::string(kHeaderSize, '\0').data(), kHeaderSize);
    const std::uint32_t counts[6] = {std::uint32_t(m.images.size()), std::uint32_t(m.materials.size()),
                                     std::uint32_t(m.skins.size()),  std::uint32_t(m.nodes.size()),
                                     std::uint32_t(m.meshes.size()), std::uint32_t(m.clips.size())};
    o.put(counts);
    for (const ModelImage& img : m.images) {
        o.str(img.name);
        // Length, bytes, padding: the same sequence In::array and take expect. Image bytes can
        // have any length, so they need the padding that the arrays of floats, indices and
        // vertices do without.
        o.u32(img.png.size());
        o.raw(img.png.data(), img.png.size());
        o.pad();
    }
    for (const ModelMaterial& mat : m.materials) {
        o.str(mat.name);
        const float f[6] = {mat.baseColor.r, mat.baseColor.g, mat.baseColor.b, mat.baseColor.a, mat.roughness, mat.metallic};
        o.put(f);
        o.i32(mat.image);
    }
    for (const ModelSkin& skin : m.skins) {
        o.u32(skin.joints.size());
        for (int j : skin.joints) o.i32(j);
        // The reader takes one matrix for each joint without a count, so a shorter list is filled
        // up with the identity: 3 joints with 2 matrices get an identity as the third.
        for (std::size_t j = 0; j < skin.joints.size(); ++j) o.put(j < skin.inverseBind.size() ? skin.inverseBind[j] : Mat4(1));
    }
    for (const ModelNode& n : m.nodes) {
        o.str(n.name);
        o.i32(n.parent);
        o.put(n.translation);
        o.quat(n.rotation);
        o.put(n.scale);
        o.i32(n.mesh);
        o.i32(n.skin);
    }
    for (const ModelMesh& mesh : m.meshes) {
        o.str(mesh.name);
        o.u32(mesh.primitives.size());
        for (const ModelPrimitive& prim : mesh.primitives) {
            o.i32(prim.material);
            o.u32(prim.skinned ? 1 : 0);
            o.u32(prim.vertices.size());
            // A vertex is 56 bytes and an index 4, so both arrays end at a multiple of four and
            // take finds no padding to skip.
            o.raw(prim.vertices.data(), prim.vertices.size() * sizeof(ModelVertex));
            o.u32(prim.indices.size());
            o.raw(prim.indices.data(), prim.indices.size() * sizeof(std::uint32_t));
        }
    }
    for (const ModelClip& clip : m.clips) {
        o.str(clip.name);
        o.u32(clip.channels.size());
        o.u32(clip.times.size());
        // Times and values are kept as two blocks with a single count. Should there be fewer
        // values than times, zeros make up the rest, and surplus values are dropped, so that the
        // count holds for both.
        o.raw(clip.times.data(), clip.times.size() * sizeof(float));
        if (clip.values.size() == clip.times.size()) o.raw(clip.values.data(), clip.values.size() * sizeof(Vec4));
        else for (std::size_t k = 0; k < clip.times.size(); ++k) o.put(k < clip.values.size() ? clip.values[k] : Vec4(0));
        // Field by field, so that the entry holds no padding bytes; the reader takes them whole.
        for (const ModelChannel& ch : clip.channels) {
            o.i32(ch.node);
            o.put(std::uint8_t(ch.path));
            o.put(std::uint8_t(ch.interpolation));
            // Fills bytes 6 and 7 of the channel, between interpolation and first, so that equal
            // models give equal bytes.
            o.put(std::uint16_t(0));
            o.put(ch.first);
            o.put(ch.count);
        }
        o.u32(clip.events.size());
        for (const AnimationEvent& ev : clip.events) {
            o.put(ev.time);
            o.str(ev.op);
            const Value& v = ev.arg.value;
            // The kind goes first, since the reader chooses by it how many bytes follow. These
            // numbers are part of the format, so reordering ArgKind needs a new kFormatVersion.
            if (const int* i = std::get_if<int>(&v)) o.u32(kArgInt), o.i32(*i);
            else if (const float* f = std::get_if<float>(&v)) o.u32(kArgFloat), o.put(*f);
            else if (const bool* b = std::get_if<bool>(&v)) o.u32(kArgBool), o.u32(*b ? 1 : 0);
            else if (const std::string* s = std::get_if<std::string>(&v)) o.u32(kArgString), o.str(*s);
            else o.u32(kArgNone);  // the reader makes no other kind
        }
    }
    CacheEntryHeader::write(o.s, kMagic, kFormatVersion, 0, source);
    // A member of a local object is not moved on return by itself; without the move the whole
    // entry would be copied.
    return std::move(o.s);
}

void ModelCache::reseal(std::string& entry) { CacheEntryHeader::seal(entry); }

// Returns null with a reason for an entry it refuses, and sets `source` only on success. The file
// name comes from the caller, as the payload does not store it. Size and header are checked before
// the payload is touched.
std::shared_ptr<ModelAsset> ModelCache::read(const std::uint8_t* entry, std::size_t size, const std::string& file,
                                             std::string& reason, Source* source) {
    reason.clear();
    auto refuse = [&](std::string why) -> std::shared_ptr<ModelAsset> {
        reason = std::move(why);
        return nullptr;
    };
    if (size > kMaxEntryBytes) return refuse("too large");
    CacheEntryHeader h;
    std::string why;
    if (!CacheEntryHeader::check(entry, size, kMagic, kFormatVersion, h, why)) return refuse(std::move(why));
    auto m = std::make_shared<ModelAsset>();
    m->file = file;
    In in{entry + kHeaderSize, size - kHeaderSize, {}};
    if (!readPayload(in, *m)) return refuse(in.why.empty() ? "malformed" : in.why);
    if (source) *source = h.source();
    return m;
}

// ---- 4. Loading through the cache -----------------------------------------------------------

namespace {

// One buffer per thread for entries: a load reads its entry in one call into memory already
// mapped, and the model's arrays are copied out of it.
struct EntryBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    // The contents are not kept when the buffer grows, nor cleared when it does not, so the caller
    // must fill what it asked for. The pointer holds until the next larger reserve or until trim
    // releases the memory.
    std::uint8_t* reserve(std::size_t n) {
        if (n > capacity) {
            bytes = std::make_unique_for_overwrite<std::uint8_t[]>(n);
            capacity = n;
        }
        return bytes.get();
    }
    // Entries are a few MB at most; a larger one is not kept for later loads.
    void trim() {
        // The bound is 16 * 2^20 = 16,777,216 bytes; a buffer of exactly that size is still kept.
        if (capacity > (std::size_t(16) << 20)) bytes.reset(), capacity = 0;
    }
};

// A failure costs only the caching: callers go on with the model they have. exchange returns the
// old value, so just one thread logs the warning, once per run, however many models fail to be
// written.
bool writeEntry(const std::filesystem::path& entryPath, const ModelAsset& m, const ModelCache::Source& source) {
    std::string werr;
    const std::string entry = ModelCache::serialize(m, source);
    if (cacheHasRoom(entryPath.parent_path(), entry.size(), werr) && writeFileAtomic(entryPath, entry, &werr))
        return true;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        log::warn("render", "model cache: cannot write {}: {}; models are parsed on every load", entryPath.string(), werr);
    return false;
}

}  // namespace

bool readWholeFile(const std::filesystem::path& path, std::size_t limit, std::unique_ptr<std::uint8_t[]>& out,
                   std::size_t& size, std::string& error) {
    FileHandle f(path);
    // The size is taken from the open descriptor and not from the path, so it belongs to the very
    // file being read even if another one takes over the path meanwhile.
    FileStamp stamp;
    if (f.fd < 0 || !FileStamp::ofFd(f.fd, stamp)) {
        error = "cannot be opened";
        return false;
    }
    if (stamp.size > limit) {
        error = "the file has " + std::to_string(stamp.size) + " bytes, over the limit of " + std::to_string(limit);
        return false;
    }
    // size is set and the buffer allocated before the read, so after a failure callers have to go
    // by the return value. At least one byte is allocated, which gives an empty file a real
    // pointer.
    size = std::size_t(stamp.size);
    out = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(size, 1));
    if (!readExactly(f.fd, out.get(), size)) {
        error = "cannot be read whole";
        return false;
    }
    return true;
}

// Tries the entry first, then the model file. A usable entry ends as Hit, without reading the
// model file, or as Checked, after comparing its bytes. Otherwise the file is parsed and the entry
// written, giving Written, or Rewritten if the old entry was refused. Uncached is set at the start
// and stays when the load fails or nothing could be stored.
std::shared_ptr<ModelAsset> loadModelCached(const std::filesystem::path& path, std::string& error,
                                            ModelCache::Outcome* outcome) {
    if (outcome) *outcome = ModelCache::Outcome::Uncached;
    error.clear();
    const std::string file = path.string();
    const std::filesystem::path entryPath = ModelCache::pathFor(path);

    // The entry, when there is one: trusted as it stands when the model file shows the identity
    // it was made from, else checked against the file's bytes.
    SourceBytes glb;
    // haveGlb saves reading the model file twice when the entry turns out to belong to other
    // bytes. refused marks an entry that was there but unusable; a missing or outdated one ends as
    // Written.
    bool haveGlb = false, refused = false;
    std::string why;
    if (!entryPath.empty()) {
        FileHandle entry(entryPath);
        FileStamp entryStamp;
        if (entry.fd >= 0 && FileStamp::ofFd(entry.fd, entryStamp)) {
            // One buffer for each thread, so loads running in parallel need no lock. It can be
            // trimmed right after the read because the model holds copies.
            thread_local EntryBuffer buffer;
            std::shared_ptr<ModelAsset> m;
            ModelCache::Source source;
            if (entryStamp.size > ModelCache::kMaxEntryBytes) {
                why = "too large";
            } else {
                const std::size_t size = std::size_t(entryStamp.size);
                std::uint8_t* bytes = buffer.reserve(std::max<std::size_t>(size, 1));
                if (!readExactly(entry.fd, bytes, size)) why = "cannot be read whole";
                else m = ModelCache::read(bytes, size, file, why, &source);
                buffer.trim();
            }
            if (m) {
                FileStamp now;
                // The stamp is taken from the path at this moment, after the entry was read, and
                // compared with the identity recorded in the entry.
                if (FileStamp::ofPath(path, now) && source.trusts(now)) {
                    if (outcome) *outcome = ModelCache::Outcome::Hit;
                    return m;
                }
                // If the model file cannot be read, the load fails even though the entry gave a
                // complete model: an entry never stands in for its file.
                if (!readSourceFile(path, kMaxModelFileBytes, ModelCache::kFormatVersion, glb, why)) {
                    error = file + ": " + why;
                    return nullptr;
                }
                haveGlb = true;
                if (glb.source.key == source.key && glb.size == source.stamp.size) {
                    // The same bytes (under a new identity, or changed too recently to tell): once
                    // the file has been still for the margin, the entry records it as it is now,
                    // so that later loads trust it without reading the file.
                    if (glb.stable && glb.source.trusts(glb.source.stamp)) writeEntry(entryPath, *m, glb.source);
                    if (outcome) *outcome = ModelCache::Outcome::Checked;
                    return m;
                }
                // Made from other bytes of the file: parsed below and replaced.
            } else {
                refused = true;
                // Logged here because `why` is used again by readSourceFile below, which may
                // overwrite the reason.
                log::warn("render", "model cache {} for {}: {}; rewritten from the model file", entryPath.string(), file,
                          why);
            }
        }
    }

    if (!haveGlb && !readSourceFile(path, kMaxModelFileBytes, ModelCache::kFormatVersion, glb, why)) {
        error = file + ": " + why;
        return nullptr;
    }
    auto m = readModel(glb.bytes.get(), glb.size, file, error);
    // Bytes not marked stable still give a usable model, but no entry is made from them, and
    // neither is one without an entry path. A failed parse returns null here with the error
    // readModel set.
    if (!m || entryPath.empty() || !glb.stable) return m;
    // The outcome changes only once the entry has really been written; after a failed write it
    // stays Uncached.
    if (writeEntry(entryPath, *m, glb.source) && outcome)
        *outcome = refused ? ModelCache::Outcome::Rewritten : ModelCache::Outcome::Written;
    return m;
}

std::shared_ptr<ModelAsset> AssetTraits<ModelAsset>::load(const std::filesystem::path& path, std::string& error) {
    return loadModelCached(path, error);
}

}  // namespace pw
