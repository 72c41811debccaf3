// Load checks of the customization catalogue that no single field can make. Both run whenever a
// scene or template file is staged, so a catalogue that fails them never reaches a running scene.
#pragma once
#include <string>
#include <vector>

#include "customization/characters.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace customization {

// The catalogue a component carries (the shop's or the applier's); null for other classes.
const std::vector<Characters>* catalogueOf(const pw::Component& c);

// Two recolourable items whose colour keys ("HairColor" + c + i, no separator) coincide would
// share one stored colour: items i of two categories of one character, or character 1's item 11
// and character 11's item 1. Each clash is an error at the second item, naming both.
void checkColourKeys(const std::vector<Characters>& catalogue, const std::string& file, const std::string& path,
                     std::vector<pw::LoadError>& errors);

}  // namespace customization
