// Image: a sprite in a screen rectangle, tinted by its colour. A filled image shows only the
// part `fillAmount` (0..1) of itself, cut along `fillMethod`: bars (horizontal, vertical) and
// cooldown rings (radial).
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/ui/graphic.h"

namespace pw {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

template <>
struct EnumNames<ImageType> {
    static constexpr std::array<std::string_view, 2> names{"Simple", "Filled"};
};
template <>
struct EnumNames<FillMethod> {
    static constexpr std::array<std::string_view, 5> names{"Horizontal", "Vertical", "Radial90", "Radial180",
                                                           "Radial360"};
};

class Image : public Graphic {
public:
    std::string sprite;  // named texture; empty draws the plain colour
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;  // 0..1; only a Filled image is cut
    // Horizontal: 0 fills from the left, 1 from the right; vertical: 0 bottom, 1 top; radial:
    // the starting edge (0 bottom, 1 right, 2 top, 3 left).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    // The fill amount as drawn: clamped to 0..1, and 1 for a simple image.
    float visibleFill() const;
    void setFillAmount(float amount) { fillAmount = clamp01(amount); }

    static void describe(Describe<Image>& d);
};

}  // namespace pw
