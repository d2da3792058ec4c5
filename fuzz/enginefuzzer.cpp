// libFuzzer entry: arbitrary reply bytes, in arbitrary pieces, into the
// master engine's waiting and reply states for each kind of request.
#include "fuzzedtransaction.h"
#include "fuzzplan.h"

#include "support/debuglog.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    DebugLog::silence();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedTransaction transaction{FuzzPlan(data, size)};
    transaction.run();
    return 0;
}
