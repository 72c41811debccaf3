// How the navigation mesh is built: the agent it is built for and the voxel grid. One record,
// read from a scene's NavMeshSettings component when there is one; the defaults suit the
// game's dog-sized creatures. Limits are those Recast accepts.
#pragma once
#include <cstdint>

#include "platform/core/reflect.h"

namespace pw {

struct NavBuildSettings {
    float agentRadius = 0.5f;        // world units; walls are kept this far away [> 0]
    float agentHeight = 2.0f;        // world units; lower ceilings block the way [> 0]
    float maxClimb = 0.4f;           // world units; highest step walked up [>= 0]
    float maxSlope = 45.0f;          // degrees; steeper ground is not walkable [0, 90)
    float cellSize = 0.25f;          // world units; horizontal voxel size [> 0]
    float cellHeight = 0.1f;         // world units; vertical voxel size; the mesh lies up to this
                                     // far above the ground [> 0]
    int tileSize = 64;               // cells per tile side [16, 1024]
    float regionMinSize = 8.0f;      // cells; smaller islands are dropped (area = size^2)
    float regionMergeSize = 20.0f;   // cells; smaller regions merge into neighbours
    float edgeMaxLength = 12.0f;     // world units; longest polygon edge along a border (0 = any)
    float edgeMaxError = 1.3f;       // cells; how far a border may stray from the voxels
    int vertsPerPoly = 6;            // [3, 6]
    float detailSampleDistance = 6.0f;  // cells; height detail sampling (0 = none)
    float detailSampleMaxError = 1.0f;  // cell heights; allowed height error of the detail mesh

    static void describe(Describe<NavBuildSettings>& d);

    // Feeds every field into the cache key (explicitly, so padding never counts).
    std::uint64_t hash(std::uint64_t seed) const;
};

}  // namespace pw
