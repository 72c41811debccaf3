/*
 * Stores a rectangle as four numbers and reads it back through the four-component vector codec; a
 * failed read leaves the target unchanged.
 */
#include "platform/ui/rect.h"

#include "platform/core/reflect_json.h"

namespace pw {

bool FieldCodec<Rect>::read(Rect& out, const Json& j, LoadContext& ctx, const std::string& path) {
    Vec4 v;
    if (!VecCodec<4>::read(v, j, ctx, path)) return false;
    out = Rect(v.x, v.y, v.z, v.w);
    return true;
}

Json FieldCodec<Rect>::write(const Rect& r) {
    return Json::array({r.x, r.y, r.width, r.height});
}

}  // namespace pw
