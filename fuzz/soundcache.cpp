// Sound cache entries. Each input is tried as it is and resealed (payload size and checksum set to
// match the input's bytes), which takes it past the header's checks to the payload's, both as a
// decoded clip and as a streamed track; what reads is mixed as the device would play it.
#include "fuzz_targets.h"

#include "platform/audio/sound_cache.h"

namespace pw::fuzz::soundcache {

namespace {

void tryEntry(const std::string& bytes) {
    for (SoundClip::Load how : {SoundClip::Load::Decode, SoundClip::Load::Stream}) {
        std::string reason;
        auto clip = SoundCache::read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), "fuzz.ogg", how,
                                     reason);
        if (!clip) continue;
        long sum = 0;
        for (std::size_t f = 0; f < clip->frames(); f += 97) sum += clip->samples[f * 2] + clip->samples[f * 2 + 1];
        volatile long sink = sum;
        (void)sink;
    }
}

}  // namespace

bool reseal(std::string& entry) {
    if (entry.size() < SoundCache::kHeaderSize) return false;
    SoundCache::reseal(entry);
    return true;
}

int fuzzOne(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tryEntry(bytes);
    std::string sealed = bytes;
    if (reseal(sealed) && sealed != bytes) tryEntry(sealed);
    return 0;
}

std::vector<std::string> generatedSeeds() {
    // A short captioned clip as the game writes it, decoded and streamed.
    auto clip = SoundClip::fromMono(std::vector<std::int16_t>(441, 1000), "fuzz");
    clip->caption = "A test tone";
    clip->sourceFrequency = SoundClip::kFrequency;
    clip->sourceChannels = 1;
    CacheSource source;
    source.stamp.size = 1234;
    SoundClip streamed = *clip;
    streamed.samples.clear();
    streamed.streamed = true;
    return {SoundCache::serialize(*clip, SoundClip::Load::Decode, source),
            SoundCache::serialize(streamed, SoundClip::Load::Stream, source)};
}

}  // namespace pw::fuzz::soundcache
