// Graphic and the plain screen objects built on it: Panel, Image, Text.
#include "platform/ui/graphic.h"

#include "platform/core/reflect_json.h"
#include "platform/ui/image.h"
#include "platform/ui/panel.h"
#include "platform/ui/text.h"

namespace pw {

void Graphic::describe(Describe<Graphic>& d) {
    d.field("color", &Graphic::color);
    d.field("raycastTarget", &Graphic::raycastTarget);
}

void Panel::describe(Describe<Panel>& d) {
    d.base<Graphic>();
    d.field("sprite", &Panel::sprite);
}

float Image::visibleFill() const { return type == ImageType::Filled ? clamp01(fillAmount) : 1.0f; }

void Image::describe(Describe<Image>& d) {
    d.base<Graphic>();
    d.field("sprite", &Image::sprite);
    d.field("type", &Image::type);
    // "type" names the component class in scene files, so files set the image type by this name.
    d.field("imageType", &Image::type);
    d.field("fillMethod", &Image::fillMethod);
    d.field("fillAmount", &Image::fillAmount).range(0, 1);
    d.field("fillOrigin", &Image::fillOrigin).range(0, 3);
    d.field("fillClockwise", &Image::fillClockwise);
    d.field("preserveAspect", &Image::preserveAspect);
}

Vec2 Text::estimatedSize() const {
    std::size_t chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;  // code points, not bytes
    return Vec2(float(chars) * kCharWidth * float(fontSize), 1.2f * float(fontSize));
}

void Text::describe(Describe<Text>& d) {
    d.base<Graphic>();
    d.field("text", &Text::text);
    d.field("fontSize", &Text::fontSize).range(1, 1000);
    d.field("alignment", &Text::alignment);
    d.field("font", &Text::font);
    d.field("bold", &Text::bold);
}

PW_COMPONENT(Panel)
PW_COMPONENT(Image)
PW_COMPONENT(Text)

}  // namespace pw
