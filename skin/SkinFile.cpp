/*
 * Judges from a bitmap file's leading bytes and its total length whether the file can hold the
 * pixels its headers declare. The checks run in order: signature, header sizes, dimensions, then
 * the space left after the pixel offset. Each field is read only once headSize is known to cover
 * it.
 */
#include "skin/SkinFile.h"

#include <cstring>

namespace {

template <typename T>
T ReadAt(const BYTE* p, size_t offset)
{
    // Copied rather than cast, because fields such as the width at offset 18 are not
    // DWORD-aligned. The caller checks the range.
    T v;
    std::memcpy(&v, p + offset, sizeof(T));
    return v;
}

}  // namespace

// Uncompressed rows are DWORD-aligned; compressed pixels (RLE) count what
// the header says they take. The pixels start at bfOffBits, and never
// inside the headers.
bool SkinFileDefective(const BYTE* head, size_t headSize, ULONGLONG fileSize)
{
    constexpr size_t kFileHeader = sizeof(BITMAPFILEHEADER);
    if (headSize < 2 || head[0] != 'B' || head[1] != 'M')
        return false;
    if (headSize < kFileHeader + sizeof(DWORD) || fileSize < kFileHeader + sizeof(DWORD))
        return true;

    const DWORD infoSize = ReadAt<DWORD>(head, kFileHeader);
    long long width, height, bitCount;
    long long pixelBytes = -1;   // known only for compressed pixels
    if (infoSize == sizeof(BITMAPCOREHEADER)) {
        if (headSize < kFileHeader + infoSize)
            return true;
        width = ReadAt<WORD>(head, kFileHeader + 4);
        height = ReadAt<WORD>(head, kFileHeader + 6);
        bitCount = ReadAt<WORD>(head, kFileHeader + 10);
    } else if (infoSize >= sizeof(BITMAPINFOHEADER)) {
        if (headSize < kFileHeader + sizeof(BITMAPINFOHEADER))
            return true;
        width = ReadAt<LONG>(head, kFileHeader + 4);
        height = ReadAt<LONG>(head, kFileHeader + 8);
        bitCount = ReadAt<WORD>(head, kFileHeader + 14);
        const DWORD compression = ReadAt<DWORD>(head, kFileHeader + 16);
        // BI_BITFIELDS pixels are uncompressed, so their size comes from the stride below.
        if (compression != BI_RGB && compression != BI_BITFIELDS)
            pixelBytes = ReadAt<DWORD>(head, kFileHeader + 20);
    } else {
        return true;
    }
    // Negative means top-down rows. In 64 bits even the lowest LONG negates without overflow.
    if (height < 0)
        height = -height;
    if (width <= 0 || height == 0)
        return true;

    unsigned long long offBits = ReadAt<DWORD>(head, 10);
    if (offBits < kFileHeader + infoSize)
        offBits = kFileHeader + infoSize;
    if (offBits > fileSize)
        return true;
    const unsigned long long room = fileSize - offBits;
    if (pixelBytes >= 0)
        return static_cast<unsigned long long>(pixelBytes) > room;
    // rows x stride > room, without the product (it can overflow).
    const unsigned long long stride = static_cast<unsigned long long>(((width * bitCount + 31) / 32) * 4);
    // For 3 pixels at 24 bits the stride is 12; 5 rows in 59 bytes give 12 > 11, defective, while
    // 60 bytes pass.
    return stride > room / static_cast<unsigned long long>(height);
}
