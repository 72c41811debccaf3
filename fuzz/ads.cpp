// The ad network's configuration file.
#include "fuzz_targets.h"
#include "scratch.h"

#include "platform/sdk/ad_network.h"

namespace pw::fuzz::ads {

// The outcome is dropped: a file that readConfig rejects with an error ends the same way as one it
// accepts, returning 0.
int fuzzOne(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = writeBytes(scratchDir() / "ads" / "ads.json", data, size);
    AdNetworkConfig config;
    std::string error;
    AdNetwork::readConfig(file, config, error);
    return 0;
}

}  // namespace pw::fuzz::ads
