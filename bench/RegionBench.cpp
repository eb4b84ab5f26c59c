// The skin outline scan against the cheapest pass over the same pixels: one
// memcpy of the pixel buffer, in this process, alternately with the scan.
//
//   RegionBench <runs> <skin bmp>
//
// The real skin is read back the way the display holds it (32 bits per
// pixel at depth 24) and also taken through the whole RegionFromSkin, and
// ExtCreateRegion on its own. The synthetic skins are 32-bit pixel rows of
// 0.25 to 8 megapixels with one, three or thirty opaque runs per row, each
// scanned into a block with room for one rectangle per row, as
// RegionFromSkin sizes it. No region of those is handed to the system: an
// outline of that many rectangles is beyond what a window accepts.
#include "bench/BenchSupport.h"
#include "skin/SkinOutline.h"
#include "skin/SkinRegion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times ScanSkinRows against a memcpy of the same pixels and judges the ratio. A Case owns the
// pixels, filled by SkinCase from the bitmap file or by Synthetic; Measure scans them through the
// view PixelsOf makes, and PrintCase prints the result. Main then fits scan time against
// megapixels for each number of runs per row. Last, it times RegionFromSkin and ExtCreateRegion on
// the bitmap from the file, which therefore stays loaded until the end.
constexpr COLORREF kKeyRed = RGB(255, 0, 0);
constexpr DWORD kOpaque = 0x00336699;
// Highest median ratio that counts as met. The "<= 4x" column heading in main is fixed text and
// has to change with it.
constexpr double kScanBound = 4.0;

// Pixels are width * height DWORDs, row after row without padding. A runsPerRow of 0 marks the
// skin from the file, which PrintCase labels "skin".
struct Case {
    std::string name;
    int width = 0;
    int height = 0;
    int runsPerRow = 0;
    std::vector<DWORD> pixels;
};

// The spreads for scan and copy are in milliseconds. The ratio is spread over the single rounds,
// so its median need not equal scan.median / copy.median. The counts rects and growths are those
// of the last scan.
struct CaseResult {
    bench::Spread scan;
    bench::Spread copy;
    bench::Spread ratio;
    DWORD rects = 0;
    DWORD growths = 0;
    double megapixels = 0;
};

// The result only points into the vector of c, so c must outlive it and its pixels must not be
// resized while it is in use.
SkinPixels PixelsOf(const Case& c)
{
    SkinPixels px;
    px.width = c.width;
    px.height = c.height;
    px.bitCount = 32;
    px.stride = c.width * 4;
    px.bits = reinterpret_cast<const BYTE*>(c.pixels.data());
    px.size = c.pixels.size() * sizeof(DWORD);
    return px;
}

// Alternates one memcpy of the pixels with one scan, runs times each.
CaseResult Measure(const Case& c, int runs)
{
    CaseResult r;
    r.megapixels = static_cast<double>(c.width) * c.height / 1e6;
    const SkinPixels px = PixelsOf(c);
    const DWORD key = SkinKeyForBits(kKeyRed, 32);
    std::vector<DWORD> target(c.pixels.size());
    std::memcpy(target.data(), c.pixels.data(), c.pixels.size() * sizeof(DWORD));
    std::vector<double> scans, copies, ratios;
    // Makes runs + 1 rounds, so that runs of them are left once round 0 is dropped.
    for (int i = 0; i <= runs; ++i) {
        double t = bench::NowMs();
        std::memcpy(target.data(), c.pixels.data(), c.pixels.size() * sizeof(DWORD));
        double copy = bench::NowMs() - t;

        double scan = 0;
        {
            // The clock starts before the block is constructed, so setting it up and growing it
            // count as part of the scan. It is read again before the block is destroyed at the
            // closing brace.
            t = bench::NowMs();
            RegionBlock block(static_cast<DWORD>(c.height));
            ScanSkinRows(px, key, block);
            scan = bench::NowMs() - t;
            r.rects = block.Count();
            r.growths = block.Growths();
        }
        // The first round only warms the caches.
        if (i == 0)
            continue;
        scans.push_back(scan);
        copies.push_back(copy);
        // Each scan is divided by the memcpy just before it, so a slow spell of the machine tends
        // to touch both. A copy too short for the clock to see gives 0 instead of a division by
        // zero.
        ratios.push_back(copy > 0 ? scan / copy : 0);
    }
    r.scan = bench::Summarize(scans);
    r.copy = bench::Summarize(copies);
    r.ratio = bench::Summarize(ratios);
    return r;
}

Case Synthetic(double megapixels, int runsPerRow)
{
    Case c;
    // A 4:3 picture, so the width is the root of pixels * 4 / 3. For 0.25 megapixels that is 577,
    // and the height is 250000 / 577, rounded to 433. Rounding makes it 249841 pixels, which is
    // why Measure works out the megapixels again from the sides.
    c.width = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 4.0 / 3.0)));
    c.height = static_cast<int>(std::lround(megapixels * 1e6 / c.width));
    c.runsPerRow = runsPerRow;
    char name[48];
    std::snprintf(name, sizeof name, "%.2f MP %dx%d", megapixels, c.width, c.height);
    c.name = name;
    c.pixels.assign(static_cast<size_t>(c.width) * static_cast<size_t>(c.height), SkinKeyForBits(kKeyRed, 32));
    // Key, opaque, key, ... key: 2 * runs + 1 equal stretches per row.
    const int stretch = c.width / (2 * runsPerRow + 1);
    for (int y = 0; y < c.height; ++y) {
        DWORD* row = c.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(c.width);
        // With a width of 577 and 3 runs the stretch is 82: columns 82-163, 246-327 and 410-491
        // become opaque. The remainder of the division stays key colour at the right end.
        for (int k = 0; k < runsPerRow; ++k) {
            for (int x = (2 * k + 1) * stretch; x < (2 * k + 2) * stretch; ++x)
                row[x] = kOpaque;
        }
    }
    return c;
}

// The real skin's pixels as GetDIBits gives them at 32 bits, bottom-up.
bool SkinCase(HBITMAP hSkin, Case& c)
{
    BITMAP bm = {};
    if (!GetObjectA(hSkin, sizeof bm, &bm))
        return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    c.width = bm.bmWidth;
    c.height = bm.bmHeight;
    c.runsPerRow = 0;
    // GetDIBits writes bmHeight rows of 4 * bmWidth bytes, so the buffer needs its full size
    // before the call.
    c.pixels.assign(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight), 0);
    HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    int rows = GetDIBits(ic, hSkin, 0, static_cast<UINT>(bm.bmHeight), c.pixels.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(ic);
    char name[48];
    std::snprintf(name, sizeof name, "setup.bmp %dx%d", c.width, c.height);
    c.name = name;
    // A partial read is a failure, since the rows not delivered would still be zero and be scanned
    // as if they were skin.
    return rows == bm.bmHeight;
}

void PrintCase(const Case& c, const CaseResult& r)
{
    // The string made by to_string lives until printf returns, so its c_str pointer stays valid
    // for the call.
    std::printf("  %-22s %4s %7lu %6lu %9.3f (%7.3f-%7.3f) %7.3f %7.3f %6.2f (%5.2f-%5.2f) %s\n", c.name.c_str(),
                c.runsPerRow ? std::to_string(c.runsPerRow).c_str() : "skin", r.rects, r.growths, r.scan.median,
                r.scan.low, r.scan.high, r.scan.median / r.megapixels, r.copy.median / r.megapixels, r.ratio.median,
                r.ratio.low, r.ratio.high, bench::Verdict(r.ratio.median, kScanBound));
}

// The line y = slope * x + intercept. An r2 of 1 means that the points lie on it; the further they
// stray, the lower it gets.
struct Fit {
    double slope = 0;
    double intercept = 0;
    double r2 = 0;
};

// Solves the normal equations from running sums. For x = 1, 2, 3 and y = 2, 4, 6 the sums are 6,
// 12, 14 and 28, d is 3 * 14 - 36 = 6, the slope (84 - 72) / 6 = 2 and the intercept 0.
Fit LeastSquares(const std::vector<double>& x, const std::vector<double>& y)
{
    Fit f;
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    // d is zero for no points or when all x are equal. No line is defined then, and the zeros of
    // Fit are returned.
    if (d == 0)
        return f;
    f.slope = (n * sxy - sx * sy) / d;
    f.intercept = (sy - f.slope * sx) / n;
    double ssRes = 0, ssTot = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        double e = y[i] - (f.slope * x[i] + f.intercept);
        double m = y[i] - sy / n;
        ssRes += e * e;
        ssTot += m * m;
    }
    // When all y are equal there is no variation to explain; the flat line fits exactly, so this
    // counts as 1.
    f.r2 = ssTot > 0 ? 1 - ssRes / ssTot : 1;
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: RegionBench <runs> <skin bmp>\n");
        return 2;
    }
    // Text that is not a number gives 0 from atoi and so ends up as one run.
    int runs = std::atoi(argv[1]);
    if (runs < 1)
        runs = 1;

    std::printf("Region building: ScanSkinRows (into the growing rectangle block) against one memcpy of the same\n"
                "pixels, 32 bits per pixel, %d runs each, median (min - max); target: scan <= %.0fx memcpy\n",
                runs, kScanBound);
    std::printf("  %-22s %4s %7s %6s %9s %-17s %7s %7s %6s %-13s %s\n", "skin", "runs", "rects", "copies", "scan ms",
                "  (min - max)", "scan", "memcpy", "ratio", " (min - max)", "<= 4x");
    std::printf("  %-22s %4s %7s %6s %9s %-17s %7s %7s %6s\n", "", "/row", "", "", "", "", "ms/MP", "ms/MP", "x");

    HBITMAP hSkin = static_cast<HBITMAP>(LoadImageA(nullptr, argv[2], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    Case skin;
    int met = 0, total = 0;
    if (hSkin && SkinCase(hSkin, skin)) {
        CaseResult r = Measure(skin, runs);
        PrintCase(skin, r);
        met += r.ratio.median <= kScanBound;
        ++total;
    } else {
        std::printf("  cannot load the skin %s\n", argv[2]);
    }

    // Must stay in ascending order: front() and back() below are taken as the smallest and largest
    // size, and the table heading names 0.25 and 8.
    const double sizes[] = {0.25, 0.5, 1, 2, 4, 8};
    const int perRow[] = {1, 3, 30};
    std::vector<Fit> fits;
    std::vector<double> perMpSmall, perMpLarge, copyPerMpSmall, copyPerMpLarge;
    for (int k : perRow) {
        std::vector<double> x, y, copy;
        for (double mp : sizes) {
            Case c = Synthetic(mp, k);
            CaseResult r = Measure(c, runs);
            PrintCase(c, r);
            met += r.ratio.median <= kScanBound;
            ++total;
            // The real size after rounding, not the nominal mp, so the fit is made against the
            // pixels that were scanned.
            x.push_back(r.megapixels);
            y.push_back(r.scan.median);
            copy.push_back(r.copy.median);
        }
        copyPerMpSmall.push_back(copy.front() / x.front());
        copyPerMpLarge.push_back(copy.back() / x.back());
        fits.push_back(LeastSquares(x, y));
        perMpSmall.push_back(y.front() / x.front());
        perMpLarge.push_back(y.back() / x.back());
    }
    std::printf("  scan within %.0fx memcpy: %d of %d cases\n", kScanBound, met, total);

    // The time per pixel of memcpy itself rises with the size once the
    // buffers outgrow the caches; the scan's is set beside it.
    std::printf("\n  Least-squares fit of scan time against pixels (synthetic skins)\n");
    std::printf("  %8s %12s %14s %10s %22s %18s\n", "runs/row", "slope ms/MP", "intercept ms", "R^2",
                "ms/MP at 8 / at 0.25", "memcpy's, same");
    // The fits and the per-megapixel vectors were filled in the order of perRow, so one index
    // serves them all.
    for (size_t i = 0; i < fits.size(); ++i)
        std::printf("  %8d %12.3f %14.3f %10.5f %22.2f %18.2f\n", perRow[i], fits[i].slope, fits[i].intercept,
                    fits[i].r2, perMpLarge[i] / perMpSmall[i], copyPerMpLarge[i] / copyPerMpSmall[i]);

    if (hSkin) {
        std::vector<double> whole, create;
        const SkinPixels px = PixelsOf(skin);
        RegionBlock block(static_cast<DWORD>(skin.height));
        // Scanned once outside the clock, so that ExtCreateRegion below is timed on finished data
        // alone.
        ScanSkinRows(px, SkinKeyForBits(kKeyRed, 32), block);
        for (int i = 0; i <= runs; ++i) {
            double t = bench::NowMs();
            bool outOfMemory = false;
            HRGN h = RegionFromSkin(hSkin, kKeyRed, outOfMemory);
            double a = bench::NowMs() - t;
            // Both regions are deleted in every round, outside the timed spans, so that GDI
            // handles do not pile up over many runs.
            DeleteObject(h);
            t = bench::NowMs();
            h = ExtCreateRegion(nullptr, block.Size(), block.Data());
            double b = bench::NowMs() - t;
            DeleteObject(h);
            if (i == 0)
                continue;
            whole.push_back(a);
            create.push_back(b);
        }
        std::printf("\n  The real skin through the system (%d runs)\n", runs);
        bench::PrintRow("RegionFromSkin (read back, scan, region)", bench::Summarize(whole), 3, "ms");
        bench::PrintRow("ExtCreateRegion alone", bench::Summarize(create), 3, "ms");
        DeleteObject(hSkin);
    }
    return 0;
}
