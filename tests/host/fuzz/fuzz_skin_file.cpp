// The look at a skin file's headers before loading, on any first bytes and
// any file size: it reads only the bytes it is given, and leaves every
// file that does not start as a bitmap file to the loader.
#include "skin/SkinFile.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const ULONGLONG fileSize = in.ConsumeBool() ? in.ConsumeIntegral<uint64_t>()
                                                : in.ConsumeIntegralInRange<ULONGLONG>(0, 4096);
    const bool bitmapStart = in.ConsumeBool();
    std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    if (bitmapStart && bytes.size() >= 2) {
        bytes[0] = 'B';
        bytes[1] = 'M';
    }
    const size_t headSize = bytes.size() < kSkinFileHeadSize ? bytes.size() : kSkinFileHeadSize;
    std::unique_ptr<BYTE[]> head(new BYTE[headSize]);
    for (size_t i = 0; i < headSize; ++i)
        head[i] = bytes[i];
    const bool defective = SkinFileDefective(head.get(), headSize, fileSize);
    if (headSize < 2 || head[0] != 'B' || head[1] != 'M')
        FUZZ_CHECK(!defective);
    return 0;
}
