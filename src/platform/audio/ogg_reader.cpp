/*
 * Checks and decodes Ogg Vorbis files held in memory. read first has checkPages walk the whole
 * file page by page, accepting a single, complete stream with correct checksums, and only then
 * opens it with libvorbisfile through the Memory callbacks. It fills in the stream's details and,
 * if the caller passes a buffer, decodes to interleaved stereo floats. pageSize and pageCrc serve
 * both checkPages and fixPageCrcs, which rewrites checksums in place. Failures return false with a
 * message in error.
 */
#include "platform/audio/ogg_reader.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pw::ogg {

namespace {

constexpr std::size_t kHeaderBytes = 27;  // up to and including the segment count

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            // Ogg's checksum runs from the highest bit down, so the shift is to the left, unlike
            // the reflected CRC-32 of zip files that uses the same polynomial.
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The size of the whole page at `at`, or 0 when its header or body runs past the end.
std::size_t pageSize(const std::uint8_t* d, std::size_t n, std::size_t at) {
    // Needs at <= n, or the unsigned subtraction wraps. Comparing against what is left, instead of
    // adding to at, also avoids overflow.
    if (n - at < kHeaderBytes) return 0;
    const std::size_t segments = d[at + 26];
    if (n - at - kHeaderBytes < segments) return 0;
    std::size_t body = 0;
    // Each table byte is one segment's length: three segments of 255, 255 and 10 make a body of
    // 520 and a page of 27 + 3 + 520 = 550 bytes.
    for (std::size_t i = 0; i < segments; ++i) body += d[at + kHeaderBytes + i];
    const std::size_t total = kHeaderBytes + segments + body;
    return total <= n - at ? total : 0;
}

// libvorbisfile reads the file through these, from memory.
struct Memory {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

std::size_t memRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    // Rounded down to whole items, as fread reports them: with 10 bytes left and items of 4, 8
    // bytes are copied and 2 is returned.
    const std::size_t bytes = std::min(size * count, m->size - m->at) / size * size;
    if (bytes) std::memcpy(out, m->data + m->at, bytes);
    m->at += bytes;
    return bytes / size;
}

int memSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->at) : ogg_int64_t(m->size);
    ogg_int64_t to = base + offset;
    // Seeking exactly to the end is allowed. A refused seek leaves the position alone, so at never
    // passes size and the subtraction in memRead cannot wrap.
    if (to < 0 || to > ogg_int64_t(m->size)) return -1;
    m->at = std::size_t(to);
    return 0;
}

long memTell(void* source) { return long(static_cast<Memory*>(source)->at); }

const char* vorbisError(int code) {
    switch (code) {
        case OV_EREAD: return "a read failed";
        case OV_ENOTVORBIS: return "the stream is not Vorbis audio";
        case OV_EVERSION: return "unsupported Vorbis version";
        case OV_EBADHEADER: return "damaged Vorbis header";
        case OV_EFAULT: return "decoder fault";
        case OV_HOLE: return "damaged or missing audio data";
        case OV_EBADLINK: return "damaged stream link";
        case OV_EINVAL: return "unreadable stream";
        default: return "cannot decode";
    }
}

}  // namespace

std::uint32_t pageCrc(const std::uint8_t* page, std::size_t size) {
    const auto& t = crcTable();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        // The page stores its checksum in bytes 22 to 25, and the format counts them as zero. The
        // result therefore does not depend on what is stored there, and fixPageCrcs can overwrite
        // it.
        const std::uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ t[((crc >> 24) ^ b) & 0xffu];
    }
    return crc;
}

void fixPageCrcs(std::uint8_t* d, std::size_t n) {
    std::size_t at = 0;
    while (at < n && n - at >= 4 && std::memcmp(d + at, "OggS", 4) == 0) {
        const std::size_t size = pageSize(d, n, at);
        // Stops at the first incomplete page, leaving it and everything after it unchanged; pages
        // before it are already rewritten.
        if (!size) return;
        const std::uint32_t crc = pageCrc(d + at, size);
        for (int i = 0; i < 4; ++i) d[at + 22 + std::size_t(i)] = std::uint8_t(crc >> (8 * i));
        at += size;
    }
}

bool checkPages(const std::uint8_t* d, std::size_t n, std::string& error) {
    if (n > kMaxFileBytes) {
        error = "Ogg file of " + std::to_string(n) + " bytes is larger than " + std::to_string(kMaxFileBytes);
        return false;
    }
    if (n < 4 || std::memcmp(d, "OggS", 4) != 0) {
        error = "not an Ogg Vorbis file: no Ogg page at its start";
        return false;
    }
    std::size_t at = 0;
    std::uint32_t serial = 0;
    bool ended = false;
    while (at < n) {
        const std::string where = " at byte " + std::to_string(at);
        // Tested at the start of the next round, so a last page that ends exactly at the end of
        // the file passes, while one more byte fails.
        if (ended) {
            error = "bytes after the end of the stream" + where;
            return false;
        }
        if (n - at < 4 || std::memcmp(d + at, "OggS", 4) != 0) {
            error = "not an Ogg page" + where;
            return false;
        }
        const std::size_t size = pageSize(d, n, at);
        if (!size) {
            error = "truncated: the page" + where + " runs past the end of the file";
            return false;
        }
        if (d[at + 4] != 0) {
            error = "unknown Ogg version " + std::to_string(d[at + 4]) + where;
            return false;
        }
        if (pageCrc(d + at, size) != le32(d + at + 22)) {
            error = "damaged: the page" + where + " fails its checksum";
            return false;
        }
        const std::uint32_t s = le32(d + at + 14);
        // The first page sets the serial number that all later pages must carry.
        if (at == 0) serial = s;
        else if (s != serial) {
            error = "more than one stream (a chained or multiplexed file)" + where;
            return false;
        }
        // Bit 0x04 of the header flags marks the last page of a stream.
        ended = (d[at + 5] & 0x04) != 0;
        at += size;
    }
    if (!ended) {
        error = "truncated: the last page does not end the stream";
        return false;
    }
    return true;
}

bool read(const std::uint8_t* data, std::size_t size, double maxSeconds, StreamInfo& stream, std::vector<float>* pcm,
          std::string& error) {
    if (!checkPages(data, size, error)) return false;
    Memory mem{data, size, 0};
    OggVorbis_File vf;
    // There is no close callback, since the bytes belong to the caller. The library keeps a
    // pointer to mem, which is declared first and so outlives the ov_clear in Closer.
    const ov_callbacks io{&memRead, &memSeek, nullptr, &memTell};
    if (int r = ov_open_callbacks(&mem, &vf, nullptr, 0, io); r < 0) {
        error = std::string("not an Ogg Vorbis file: ") + vorbisError(r);
        return false;
    }
    // Made only once the open has succeeded; from here each return releases the decoder.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};

    const vorbis_info* info = ov_info(&vf, -1);
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (!info || total < 0) {
        error = "not an Ogg Vorbis file: no readable length";
        return false;
    }
    if (info->channels < 1 || info->channels > 8 || info->rate < 8000 || info->rate > 192000) {
        error = "unsupported format: " + std::to_string(info->channels) + " channels at " + std::to_string(info->rate) + " Hz";
        return false;
    }
    stream.rate = int(info->rate);
    stream.channels = info->channels;
    stream.frames = std::uint64_t(total);
    // Tested before any decoding, on the length the file claims. The rate, channels and frames are
    // already filled in when this fails.
    if (double(stream.frames) > maxSeconds * stream.rate) {
        error = "clip of " + std::to_string(stream.frames / std::uint64_t(stream.rate)) + " s is longer than " +
                std::to_string(int(maxSeconds)) + " s";
        return false;
    }
    if (vorbis_comment* vc = ov_comment(&vf, -1))
        if (const char* caption = vorbis_comment_query(vc, "CAPTION", 0)) stream.caption = caption;
    // Without a buffer only the details are wanted, and frames stays the claimed length.
    if (!pcm) return true;

    // Vorbis orders 3 and more channels front left, centre, front right, ... (4: left, right,
    // rear left, rear right). Only the two sides are kept, so what is held stays bounded by the
    // length alone.
    const int ch = stream.channels;
    // Mono uses channel 0 for both sides, 2 and 4 channels have the right side at 1, and the other
    // layouts at 2, after the centre.
    const int right = ch == 1 ? 0 : (ch == 2 || ch == 4) ? 1 : 2;
    constexpr std::size_t kReserveFrames = 10 * 48000;  // what a claimed length may reserve up front
    pcm->clear();
    // Two floats a frame, for at most 480000 frames. A longer clip grows the buffer as it decodes,
    // so a false length alone cannot claim much memory.
    pcm->reserve(std::min<std::size_t>(std::size_t(stream.frames), kReserveFrames) * 2);
    int section = 0;
    for (;;) {
        float** channels = nullptr;
        const long got = ov_read_float(&vf, &channels, 4096, &section);
        if (got == 0) break;
        // Any decoder error ends the read, even a gap the library could skip; pcm then still holds
        // what was decoded before it.
        if (got < 0) {
            error = std::string("damaged audio data: ") + vorbisError(int(got));
            return false;
        }
        // The length was read from the last page; a stream that decodes longer is cut there.
        const std::size_t room = std::size_t(stream.frames) - pcm->size() / 2;
        // With 1000 frames claimed, 900 held and 256 decoded, room is 100, so 100 are kept and the
        // loop ends below.
        const std::size_t frames = std::min(std::size_t(got), room);
        for (std::size_t f = 0; f < frames; ++f) {
            pcm->push_back(channels[0][f]);
            pcm->push_back(channels[right][f]);
        }
        if (frames < std::size_t(got)) break;
    }
    // A stream that decodes shorter than it claimed gets its real length here, so frames matches
    // the buffer.
    stream.frames = pcm->size() / 2;
    return true;
}

}  // namespace pw::ogg
