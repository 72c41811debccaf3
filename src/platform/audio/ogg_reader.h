// Ogg Vorbis files held in memory: the page structure checked before any decoding, then the
// stream read through libvorbisfile.
//
// An Ogg file is a run of pages: "OggS", version 0, a header-type byte (0x04 marks the last page
// of the stream), a granule position, the stream serial, a page number, a CRC, a segment count
// and table, then the body. checkPages walks them all: every page must fit in what is left of
// the file, carry a valid CRC and belong to the one stream of the file, and the last page must
// end the stream. So a truncated file, a file with bytes after its end, or a chained or
// multiplexed file is refused with the byte offset of the fault, and no size written in the
// file can make the decoder read past the data it was given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pw::ogg {

// Files above this are refused before they are read (a music loop of many minutes fits).
constexpr std::size_t kMaxFileBytes = std::size_t(32) << 20;

struct StreamInfo {
    int rate = 0;
    int channels = 0;
    std::uint64_t frames = 0;  // samples per channel
    std::string caption;       // the CAPTION comment, empty when there is none
};

// The CRC of an Ogg page as the format defines it (the page's own CRC field counted as zero).
std::uint32_t pageCrc(const std::uint8_t* page, std::size_t size);
// Rewrites the CRC of every whole page (fuzzing: mutated pages reach the decoder).
void fixPageCrcs(std::uint8_t* data, std::size_t size);

bool checkPages(const std::uint8_t* data, std::size_t size, std::string& error);

// Reads the stream's format, length and comments; with `pcm`, also decodes it into interleaved
// stereo float samples (a mono stream on both sides; of more channels, the front left and
// right). Streams longer than `maxSeconds` are refused.
bool read(const std::uint8_t* data, std::size_t size, double maxSeconds, StreamInfo& stream, std::vector<float>* pcm,
          std::string& error);

}  // namespace pw::ogg
