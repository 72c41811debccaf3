// The libFuzzer harness of one target (PW_FUZZ_TARGET names it; fuzz/CMakeLists.txt builds one
// program per target). Logging stays in memory: printing every rejected input's reason would
// slow the run down and bury libFuzzer's own report.
#include "fuzz_targets.h"

#include "platform/core/log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pw::log::setQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return pw::fuzz::PW_FUZZ_TARGET::fuzzOne(data, size);
}
