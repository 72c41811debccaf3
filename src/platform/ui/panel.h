// Panel: a coloured (optionally textured) rectangle behind other screen objects. Showing and
// hiding a panel is showing and hiding its object.
#pragma once
#include <string>

#include "platform/ui/graphic.h"

namespace pw {

class Panel : public Graphic {
public:
    std::string sprite;  // named texture; empty draws the plain colour

    static void describe(Describe<Panel>& d);
};

}  // namespace pw
