// Triangle meshes of the primitive shapes that content uses, built on the CPU once and shared by
// every object of that shape. Sizes follow how content is authored: box and sphere fit a unit
// cube, capsule and cylinder are 1 wide and 2 tall, a plane is 10 x 10 on XZ facing +Y, a cone
// is 1 wide and 1 tall; all are centred on the origin except the plane (at y = 0).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

enum class Shape { Box, Sphere, Capsule, Cylinder, Plane, Cone };

template <>
struct EnumNames<Shape> {
    static constexpr std::array<std::string_view, 6> names{"box", "sphere", "capsule", "cylinder", "plane", "cone"};
};

// Every mesh the renderer draws from the shared set: the primitives, then the disc of a blob
// shadow (radius 0.5 on XZ, uv.x = distance from the centre x 2).
enum class MeshId : std::uint8_t { Box, Sphere, Capsule, Cylinder, Plane, Cone, Disc, Count };

inline MeshId meshOf(Shape s) { return MeshId(int(s)); }

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
    Color color{1, 1, 1, 1};  // multiplied with the material (terrain shading by height)
};

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;  // triangles, counter-clockwise seen from outside (x, y, z read right-handed)
    Vec3 boundsMin{0}, boundsMax{0};
    void computeBounds();
};

MeshData makeMesh(MeshId id);
// A grid over heights sampled row by row (samplesZ rows of samplesX), `cell` apart from the origin;
// normals from the neighbouring samples; `colours` (same layout, optional) become vertex colours.
// Cells split along the diagonal from (x + 1, z) to (x, z + 1).
MeshData makeHeightGrid(const std::vector<float>& heights, int samplesX, int samplesZ, Vec2 cell,
                        const std::vector<Color>* colours = nullptr);

}  // namespace pw
