// libFuzzer entry: arbitrary reply bytes, in arbitrary pieces, into the
// master engine's waiting and reply states for each kind of request.
#include "fuzzedtransaction.h"
#include "fuzzplan.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedTransaction transaction{FuzzPlan(data, size)};
    transaction.run();
    return 0;
}
