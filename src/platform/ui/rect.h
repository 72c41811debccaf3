// A rectangle: x, y of its corner, width, height. Screen rectangles of the UI model have their
// corner at the bottom left (y up); rectangles of the immediate-mode GUI at the top left (y down).
#pragma once
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Rect() = default;
    Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vec2 size() const { return {width, height}; }
    // Edges included at the low side, excluded at the high side, so neighbours never share a point.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Written [x, y, width, height] in files.
template <>
struct FieldCodec<Rect> {
    static bool read(Rect& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(const Rect& r);
};

}  // namespace pw
