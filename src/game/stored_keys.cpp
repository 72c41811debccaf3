/*
 * Expands the fixed-key list into a table of names and types, built on first call.
 */
#include "game/stored_keys.h"

namespace keys {

const std::vector<KeyEntry>& fixedKeys() {
#define PW_FIXED_KEY_ENTRY(T, key, ...) {#key, KeyType::T},
    static const std::vector<KeyEntry> table{PW_FIXED_KEYS(PW_FIXED_KEY_ENTRY)};
#undef PW_FIXED_KEY_ENTRY
    return table;
}

}  // namespace keys
