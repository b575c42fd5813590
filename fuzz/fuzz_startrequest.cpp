// A later start's request to the open window: any bytes are read as a request or refused without a
// crash, and a request that was read is written and read back the same.

#include "fuzzsupport.h"

#include "core/tasks/startrequest.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<StartRequest> first = ParseStartRequest(bytes);
    if (!first)
        return 0;
    const QByteArray line = SerializeStartRequest(*first);
    FUZZ_CHECK(line.count('\n') == 1 && line.endsWith('\n'));
    const std::optional<StartRequest> again = ParseStartRequest(line);
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->args == first->args);
    FUZZ_CHECK(again->workingDir == first->workingDir);
    FUZZ_CHECK(again->activationToken == first->activationToken);
    return 0;
}
