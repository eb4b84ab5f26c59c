// What every benchmark program shares: a millisecond clock, the summary of
// repeated measurements (median and spread), the rows it prints, and the
// clean-up of processes a measured program started.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace bench {

// Milliseconds from an arbitrary start, from the performance counter.
double NowMs();

// The median of a series and its spread (smallest and largest value).
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
    size_t count = 0;
};
Spread Summarize(std::vector<double> values);

// One table row: the label left-aligned in 44 columns, then the median
// and the spread with the given number of decimals and unit, then the note.
void PrintRow(const char* label, const Spread& s, int decimals, const char* unit, const std::string& note = "");

// "met" or "NOT met" for a figure against an upper bound.
const char* Verdict(double figure, double bound);

// The folder of a path, with its last backslash; the path without one.
std::string FolderOf(const std::string& path);

// Ends every process that pid created (the shell starts a folder window
// for the setup program in a process of its own), never the desktop's own
// process. Each is ended by its handle and waited for, bounded.
void EndChildrenOf(DWORD pid);

// Starts a program (quoted path, then args) in its own folder. The process
// and thread handles are the caller's to close.
bool StartProgram(const std::string& exe, const std::string& args, DWORD flags, PROCESS_INFORMATION& pi);

// Waits up to timeoutMs for the process to end, then ends it, and closes
// both of its handles.
void FinishProgram(PROCESS_INFORMATION& pi, DWORD timeoutMs);

// The whole content of a small text file; empty when it cannot be read.
std::string ReadTextFile(const std::string& path);
bool WriteTextFile(const std::string& path, const std::string& text);

// The value of "key=value" on a line of text; false when absent.
bool ValueOf(const std::string& text, const char* key, double& value);

}  // namespace bench
