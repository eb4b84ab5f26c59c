// The region scan over pixel rows of any geometry: bit counts valid and
// not, widths, heights and strides that fit the buffer or not, palettes,
// keys. The pixel buffer and the palette are heap blocks of exactly their
// size, so any read past them stops the sanitizer. Checked: the scan
// refuses exactly the geometries it must, and otherwise every rectangle is
// one maximal run of non-key pixels, in scan order, and every such pixel is
// in one, up to the row where the block first holds more than the limit.
#include "skin/SkinRegion.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The pixel's value in its own format, for the oracle.
DWORD PixelValue(const SkinPixels& px, int x, int y)
{
    const BYTE* row = px.bits + static_cast<size_t>(px.height - 1 - y) * static_cast<size_t>(px.stride);
    switch (px.bitCount) {
    case 8:
        return px.palette[row[x]];
    case 16:
        return static_cast<DWORD>(row[2 * x]) | (static_cast<DWORD>(row[2 * x + 1]) << 8);
    case 24:
        return static_cast<DWORD>(row[3 * x]) | (static_cast<DWORD>(row[3 * x + 1]) << 8) |
               (static_cast<DWORD>(row[3 * x + 2]) << 16);
    default: {
        DWORD v;
        std::memcpy(&v, row + 4 * x, 4);
        return v;
    }
    }
}

bool GeometryValid(const SkinPixels& px)
{
    if (px.bitCount != 8 && px.bitCount != 16 && px.bitCount != 24 && px.bitCount != 32)
        return false;
    if ((px.bitCount == 8 && !px.palette) || px.width < 0 || px.height < 0 || !px.bits)
        return false;
    const long long rowBytes = static_cast<long long>(px.width) * (px.bitCount / 8);
    return px.stride >= rowBytes &&
           static_cast<long long>(px.stride) * px.height <= static_cast<long long>(px.size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const int kBitCounts[] = {8, 16, 24, 32, 1, 4, 0, 15, 48, -8};
    SkinPixels px;
    px.bitCount = in.PickValueInArray(kBitCounts);
    px.width = in.ConsumeIntegralInRange<int>(-2, 160);
    px.height = in.ConsumeIntegralInRange<int>(-2, 120);
    const int bytesPerPixel = px.bitCount > 0 ? px.bitCount / 8 : 0;
    const int exact = px.width > 0 ? px.width * bytesPerPixel : 0;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: px.stride = (exact + 3) & ~3; break;                        // as GetDIBits lays rows out
    case 1: px.stride = exact; break;                                   // no padding
    case 2: px.stride = exact + in.ConsumeIntegralInRange<int>(-6, 6); break;
    default: px.stride = in.ConsumeIntegral<int>(); break;
    }
    const long long rows = px.height > 0 ? px.height : 0;
    long long want = px.stride > 0 ? static_cast<long long>(px.stride) * rows : 0;
    want += in.ConsumeIntegralInRange<int>(-8, 8);
    if (want < 0 || want > (1 << 20))
        want = 0;
    px.size = static_cast<size_t>(want);

    const bool withPalette = in.ConsumeBool();
    const bool withBits = in.ConsumeIntegralInRange<int>(0, 15) != 0;
    const COLORREF clrKey = in.ConsumeBool() ? RGB(255, 0, 0) : in.ConsumeIntegral<uint32_t>();
    const DWORD key = SkinKeyForBits(clrKey, px.bitCount);

    // Pixels and palette entries from a few values, the key among them, so
    // that runs open and close often.
    DWORD choices[4] = {key, key ^ 1, in.ConsumeIntegral<uint32_t>(), key & 0x00FFFFFF};
    std::unique_ptr<DWORD[]> palette;
    if (withPalette) {
        palette.reset(new DWORD[256]);
        for (int i = 0; i < 256; ++i)
            palette[i] = choices[i % 4];
        px.palette = palette.get();
    }
    std::unique_ptr<BYTE[]> bits(new BYTE[px.size]);
    std::vector<uint8_t> pattern = in.ConsumeRemainingBytes<uint8_t>();
    for (size_t i = 0; i < px.size; ++i) {
        if (pattern.empty()) {
            bits[i] = 0;
            continue;
        }
        uint8_t p = pattern[(i / 4) % pattern.size()];
        DWORD v = choices[p % 4];
        bits[i] = static_cast<BYTE>(v >> (8 * (i % 4)));
    }
    px.bits = withBits ? bits.get() : nullptr;

    const DWORD room = px.height > 0 ? static_cast<DWORD>(px.height) : 0;
    const DWORD maxRects = in.ConsumeBool() ? 0xFFFFFFFF : in.ConsumeIntegralInRange<DWORD>(0, 400);
    RegionBlock block(room);
    const bool scanned = ScanSkinRows(px, key, block, maxRects);
    FUZZ_CHECK(scanned == GeometryValid(px));
    FUZZ_CHECK(block.Size() == sizeof(RGNDATAHEADER) + block.Count() * sizeof(RECT));
    size_t grown = room ? room : 1;
    for (DWORD i = 0; i < block.Growths(); ++i)
        grown = RegionBlock::GrownRoom(grown);
    FUZZ_CHECK(block.Room() == grown);
    FUZZ_CHECK(block.Count() < block.Room());
    FUZZ_CHECK(block.Data()->rdh.dwSize == sizeof(RGNDATAHEADER) && block.Data()->rdh.iType == RDH_RECTANGLES);
    FUZZ_CHECK(block.Data()->rdh.nCount == block.Count());
    if (!scanned) {
        FUZZ_CHECK(block.Count() == 0);
        return 0;
    }

    // Every run in scan order, up to the end of the first row that leaves
    // more than maxRects of them.
    DWORD next = 0;
    for (int y = 0; y < px.height && next <= maxRects; ++y) {
        int x = 0;
        while (x < px.width) {
            if (PixelValue(px, x, y) == key) {
                ++x;
                continue;
            }
            int end = x;
            while (end < px.width && PixelValue(px, end, y) != key)
                ++end;
            FUZZ_CHECK(next < block.Count());
            RECT rc = block.At(next++);
            FUZZ_CHECK(rc.left == x && rc.right == end && rc.top == y && rc.bottom == y + 1);
            x = end;
        }
    }
    FUZZ_CHECK(next == block.Count());
    return 0;
}
