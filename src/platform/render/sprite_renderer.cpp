/*
 * Registers the sprite component and its four saved fields; sortingOrder is declared with the
 * signed 16-bit range, -32768 to 32767.
 */
#include "platform/render/sprite_renderer.h"

#include "platform/core/reflect_json.h"

namespace pw {

void SpriteRenderer::describe(Describe<SpriteRenderer>& d) {
    d.field("sprite", &SpriteRenderer::sprite);
    d.field("color", &SpriteRenderer::color);
    d.field("size", &SpriteRenderer::size);
    d.field("sortingOrder", &SpriteRenderer::sortingOrder).range(-32768, 32767);
}

PW_COMPONENT(SpriteRenderer)

}  // namespace pw
