/*
 * Builds bitmap files in memory as byte strings and leaves writing them to disk to the caller. Bmp
 * encodes the pixels first, because the headers must state the size of the data, and then joins
 * headers, palette and pixels. The broken shapes use the same header builder but declare a picture
 * that the bytes after the headers do not hold.
 */
#include "tests/hardening/SkinFiles.h"

#include <cstring>

namespace skinfiles {

namespace {

// Appends the value's bytes as they lie in memory, low byte first, so a palette entry 0x00RRGGBB
// is stored as blue, green, red, zero, the order a BMP palette has.
template <typename T>
void Put(std::string& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Takes the sizes on trust and does not compare them with real data; the callers that declare
// missing pixels rely on this.
std::string Headers(int width, int height, int bits, DWORD compression, DWORD paletteSize, DWORD imageSize)
{
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    // 14 + 40 bytes of headers plus 4 per palette entry: two colours put the pixels at offset 62.
    fh.bfOffBits = sizeof fh + sizeof ih + paletteSize * 4;
    fh.bfSize = fh.bfOffBits + imageSize;
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = static_cast<WORD>(bits);
    ih.biCompression = compression;
    ih.biSizeImage = imageSize;
    ih.biClrUsed = paletteSize;
    std::string out;
    Put(out, fh);
    Put(out, ih);
    return out;
}

// A colour missing from the palette becomes index 0, and of duplicate entries the first is taken.
int IndexOf(const std::vector<DWORD>& palette, DWORD colour)
{
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == colour)
            return static_cast<int>(i);
    return 0;
}

// Rows bottom-up, each padded to four bytes.
std::string Uncompressed(int width, int height, int bits, const std::vector<DWORD>& palette, const Picture& picture)
{
    // Rounds the bits of a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 12
    // bytes.
    const size_t stride = ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
    // The zero fill supplies the row padding and lets the palette branch OR indices into place.
    std::string data(stride * static_cast<size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
        char* row = &data[static_cast<size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            DWORD c = picture(x, y);
            if (bits == 24) {
                row[3 * x] = static_cast<char>(c & 0xFF);
                row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
                row[3 * x + 2] = static_cast<char>((c >> 16) & 0xFF);
                continue;
            }
            const int index = IndexOf(palette, c);
            const int perByte = 8 / bits;
            // The leftmost pixel takes the high bits: at 4 bits x = 0 shifts by 4 and x = 1 by 0.
            const int shift = (perByte - 1 - x % perByte) * bits;
            row[x / perByte] = static_cast<char>(row[x / perByte] | (index << shift));
        }
    }
    return data;
}

// Encoded runs of one index (both nibbles the same at 4 bits), an end of
// line after each row and an end of bitmap after the last.
std::string RunLength(int width, int height, int bits, const std::vector<DWORD>& palette, const Picture& picture)
{
    std::string data;
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        while (x < width) {
            const int index = IndexOf(palette, picture(x, y));
            int n = 1;
            // The count is a single byte, so a longer run is split: 300 equal pixels become 255
            // and 45.
            while (x + n < width && n < 255 && IndexOf(palette, picture(x + n, y)) == index)
                ++n;
            data += static_cast<char>(n);
            data += static_cast<char>(bits == 4 ? (index << 4) | index : index);
            x += n;
        }
        // A zero count marks a code: 0 0 ends a line, 0 1 the bitmap. The last row gets 0 1 alone.
        data += '\0';
        data += y == 0 ? '\1' : '\0';
    }
    return data;
}

}  // namespace

std::string Bmp(int width, int height, int bits, DWORD compression, const std::vector<DWORD>& palette,
                const Picture& picture)
{
    std::string data = compression == BI_RGB ? Uncompressed(width, height, bits, palette, picture)
                                             : RunLength(width, height, bits, palette, picture);
    // At 24 bits the palette is neither counted nor written, so the pixels start right after the
    // headers.
    const DWORD paletteSize = bits <= 8 ? static_cast<DWORD>(palette.size()) : 0;
    std::string out = Headers(width, height, bits, compression, paletteSize, static_cast<DWORD>(data.size()));
    for (DWORD i = 0; i < paletteSize; ++i)
        Put(out, palette[i]);
    return out + data;
}

std::string HeadersOnly(int width, int height)
{
    // The declared size is what real pixels would take, 921600 bytes for 640 x 480.
    const DWORD stride = ((static_cast<DWORD>(width) * 24 + 31) / 32) * 4;
    return Headers(width, height, 24, BI_RGB, 0, stride * static_cast<DWORD>(height));
}

std::string DeclaredRle8(int width, int height)
{
    std::string out = Headers(width, height, 8, BI_RLE8, 2, 2);
    Put(out, kGrey);
    Put(out, kRed);
    // The length is given because the data begins with a zero byte, which would end a C string at
    // once.
    return out + std::string("\0\1", 2);
}

std::string Png()
{
    // A 1 x 1 red picture, RGB, 8 bits per channel.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53,
        0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
        0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92, 0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E,
        0x44, 0xAE, 0x42, 0x60, 0x82,
    };
    return std::string(reinterpret_cast<const char*>(kPng), sizeof kPng);
}

}  // namespace skinfiles
