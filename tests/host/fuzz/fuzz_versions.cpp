// The dotted-version comparison on any three texts, in a single-byte or a
// double-byte code page. It must end, and rank like an order: never above
// itself, never both ways, and transitively.
#include "app/CompareVersions.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const UINT kCodePages[] = {1252, 932, 936, 949, 950};
    hostwin::SetActiveCodePage(in.PickValueInArray(kCodePages));
    const std::string a = in.ConsumeRandomLengthString(64);
    const std::string b = in.ConsumeRandomLengthString(64);
    const std::string c = in.ConsumeRemainingBytesAsString();
    // The texts arrive as zero-terminated strings, as from the registry.
    const CString va(a.c_str()), vb(b.c_str()), vc(c.c_str());

    const BOOL ab = CompareVersions(va, vb);
    const BOOL ba = CompareVersions(vb, va);
    const BOOL bc = CompareVersions(vb, vc);
    const BOOL ac = CompareVersions(va, vc);
    FUZZ_CHECK(ab == TRUE || ab == FALSE);
    FUZZ_CHECK(!CompareVersions(va, va));
    FUZZ_CHECK(!(ab && ba));
    FUZZ_CHECK(!(ab && bc) || ac);
    // Neither ranks above the other: both rank the same against a third.
    if (!ab && !ba)
        FUZZ_CHECK(ac == bc);
    return 0;
}
