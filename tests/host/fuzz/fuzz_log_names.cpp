// The log's names from any program path, and the line header and console
// title from any tick counts, dates and buffer sizes: every name fits its
// buffer with its zero or is empty, a name that is there has its shape,
// and the header is the line layout, cut to its buffer.
#include "support/LogLayout.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

bool Terminated(const char* buf, size_t cap) { return std::memchr(buf, '\0', cap) != nullptr; }

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const DWORD tickNow = in.ConsumeIntegral<uint32_t>();
    const DWORD tickBase = in.ConsumeIntegral<uint32_t>();
    SYSTEMTIME t = {};
    t.wYear = in.ConsumeIntegral<uint16_t>();
    t.wMonth = in.ConsumeIntegral<uint16_t>();
    t.wDay = in.ConsumeIntegral<uint16_t>();
    t.wHour = in.ConsumeIntegral<uint16_t>();
    t.wMinute = in.ConsumeIntegral<uint16_t>();
    t.wSecond = in.ConsumeIntegral<uint16_t>();
    const size_t cap = in.ConsumeIntegralInRange<size_t>(1, 300);
    const std::string path = in.ConsumeRemainingBytesAsString();
    const std::string program(path.c_str());

    // Filled with a byte that no name holds, so that a missing zero shows.
    loglayout::Names names;
    std::memset(&names, 0x7F, sizeof names);
    loglayout::DeriveNames(program.c_str(), names);
    FUZZ_CHECK(Terminated(names.logPath, sizeof names.logPath));
    FUZZ_CHECK(Terminated(names.markerPath, sizeof names.markerPath));
    FUZZ_CHECK(Terminated(names.firstBackup, sizeof names.firstBackup));
    FUZZ_CHECK(Terminated(names.secondBackup, sizeof names.secondBackup));
    const size_t slash = program.rfind('\\');
    const std::string folder = slash == std::string::npos ? "" : program.substr(0, slash + 1);
    const std::string log(names.logPath), marker(names.markerPath);
    if (!log.empty()) {
        FUZZ_CHECK(log.compare(0, folder.size() + 4, folder + "Log\\") == 0);
        FUZZ_CHECK(EndsWith(log, "log"));
        FUZZ_CHECK(std::string(names.firstBackup).empty() || names.firstBackup == log + "~");
        FUZZ_CHECK(std::string(names.secondBackup).empty() || names.secondBackup == log + "~~");
    } else {
        FUZZ_CHECK(names.firstBackup[0] == '\0' && names.secondBackup[0] == '\0');
    }
    if (!marker.empty())
        FUZZ_CHECK(marker.compare(0, folder.size(), folder) == 0 && EndsWith(marker, "_SC"));

    std::unique_ptr<char[]> header(new char[cap]);
    const int n = loglayout::FormatHeader(header.get(), cap, tickNow, tickBase, t);
    char full[256];
    const DWORD ticks = tickNow - tickBase;
    std::snprintf(full, sizeof full, "%u.%03u %02u/%02u/%02u %02u:%02u:%02u  ", ticks / 1000, ticks % 1000,
                  t.wMonth, t.wDay, t.wYear, t.wHour, t.wMinute, t.wSecond);
    FUZZ_CHECK(n >= 0 && static_cast<size_t>(n) < cap && std::strlen(header.get()) == static_cast<size_t>(n));
    FUZZ_CHECK(std::strncmp(header.get(), full, static_cast<size_t>(n)) == 0);
    FUZZ_CHECK(static_cast<size_t>(n) == std::min(std::strlen(full), cap - 1));

    std::unique_ptr<char[]> title(new char[cap]);
    loglayout::FormatConsoleTitle(title.get(), cap, log.c_str());
    const std::string wantTitle = "LogFilePath - " + log;
    FUZZ_CHECK(Terminated(title.get(), cap));
    FUZZ_CHECK(wantTitle.compare(0, std::strlen(title.get()), title.get()) == 0);
    FUZZ_CHECK(std::strlen(title.get()) == std::min(wantTitle.size(), cap - 1));
    return 0;
}
