/*
 * Registers each mesh build setting with its accepted range, and folds the same fourteen values
 * into the 64-bit key that tells one build from another.
 */
#include "platform/nav/nav_build_settings.h"

#include "platform/core/reflect_json.h"
#include "platform/nav/nav_hash.h"

namespace pw {

void NavBuildSettings::describe(Describe<NavBuildSettings>& d) {
    d.field("agentRadius", &NavBuildSettings::agentRadius).range(0.01, 100);
    d.field("agentHeight", &NavBuildSettings::agentHeight).range(0.01, 100);
    d.field("maxClimb", &NavBuildSettings::maxClimb).range(0, 100);
    // Stops short of 90 degrees because the builder refuses a maxSlope of 90 or more.
    d.field("maxSlope", &NavBuildSettings::maxSlope).range(0, 89.9);
    d.field("cellSize", &NavBuildSettings::cellSize).range(0.01, 10);
    d.field("cellHeight", &NavBuildSettings::cellHeight).range(0.01, 10);
    d.field("tileSize", &NavBuildSettings::tileSize).range(16, 1024);
    d.field("regionMinSize", &NavBuildSettings::regionMinSize).range(0, 1000);
    d.field("regionMergeSize", &NavBuildSettings::regionMergeSize).range(0, 1000);
    d.field("edgeMaxLength", &NavBuildSettings::edgeMaxLength).range(0, 1000);
    d.field("edgeMaxError", &NavBuildSettings::edgeMaxError).range(0.1, 10);
    d.field("vertsPerPoly", &NavBuildSettings::vertsPerPoly).range(3, 6);
    d.field("detailSampleDistance", &NavBuildSettings::detailSampleDistance).range(0, 100);
    d.field("detailSampleMaxError", &NavBuildSettings::detailSampleMaxError).range(0, 100);
}

// The order of the values is part of the key, so reordering them changes the hash of unchanged
// settings. A new field must be added here too, or changing it would leave the key as it was.
std::uint64_t NavBuildSettings::hash(std::uint64_t seed) const {
    NavHash h(seed);
    for (float f : {agentRadius, agentHeight, maxClimb, maxSlope, cellSize, cellHeight, regionMinSize,
                    regionMergeSize, edgeMaxLength, edgeMaxError, detailSampleDistance, detailSampleMaxError})
        h.value(f);
    h.value(tileSize);
    h.value(vertsPerPoly);
    return h.digest();
}

}  // namespace pw
