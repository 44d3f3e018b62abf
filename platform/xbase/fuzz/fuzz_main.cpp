// The libFuzzer entry of one harness; XQ_FUZZ_HARNESS names it (see CMakeLists.txt).
#include "platform/xbase/fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    xq::xbase::fuzz::XQ_FUZZ_HARNESS(data, size);
    return 0;
}
