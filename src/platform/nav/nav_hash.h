// A fast 64-bit hash for the navigation cache: the key of a mesh (geometry and settings) and the
// checksum of a cache file. It catches damage and changed input; it is not a defence against
// someone forging a file on purpose.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace pw {

class NavHash {
public:
    explicit NavHash(std::uint64_t seed = 0x6a09e667f3bcc909ull) : m_h(seed) {}

    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        m_length += n;
        while (n >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
            p += 8;
            n -= 8;
        }
        if (n) {
            std::uint64_t w = 0;
            std::memcpy(&w, p, n);
            word(w ^ (std::uint64_t(n) << 56));
        }
    }

    template <class T>
    void value(const T& v) {
        static_assert(std::is_arithmetic_v<T>, "hash plain numbers only (no padding)");
        bytes(&v, sizeof v);
    }

    std::uint64_t digest() const {
        std::uint64_t h = m_h ^ (m_length * 0x9e3779b97f4a7c15ull);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return h;
    }

private:
    void word(std::uint64_t w) {
        w *= 0x87c37b91114253d5ull;
        w = (w << 31) | (w >> 33);
        w *= 0x4cf5ad432745937full;
        m_h ^= w;
        m_h = ((m_h << 27) | (m_h >> 37)) * 5 + 0x52dce729;
    }

    std::uint64_t m_h;
    std::uint64_t m_length = 0;
};

}  // namespace pw
