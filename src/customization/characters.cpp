#include "customization/characters.h"

#include "platform/core/reflect_json.h"

void Items::describe(pw::Describe<Items>& d) {
    d.field("Object", &Items::Object);
}

void Categories::describe(pw::Describe<Categories>& d) {
    d.field("Item", &Categories::Item);
}

void Characters::describe(pw::Describe<Characters>& d) {
    d.field("Character", &Characters::Character);
    d.field("Arrow", &Characters::Arrow);
    d.field("Category", &Characters::Category);
}
