#include "platform/core/class_reset.h"

#include <vector>

namespace pw {

namespace {
// Filled during static initialisation only, read afterwards: a function-local static so the
// order of initialisation between translation units does not matter.
std::vector<ClassReset>& resets() {
    static std::vector<ClassReset> list;
    return list;
}
}  // namespace

bool registerClassReset(ClassReset reset) {
    resets().push_back(reset);
    return true;
}

void runClassResets() {
    for (ClassReset r : resets()) r();
}

}  // namespace pw
