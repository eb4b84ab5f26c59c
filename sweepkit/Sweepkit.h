// The contract of the self-removal library Sweepkit.dll with whoever starts
// it through rundll32: its file name on the command line and its entries,
// as Sweepkit.def exports them.
#pragma once

// The library's name as the front end writes it on the runner's command
// line.
constexpr const char* kSweepkitLibrary = "sweepkit.dll";

// The first stage, called with the program's full path as its text.
constexpr const char* kSweepkitEntry = "_Sweepkit@16";
// The second stage, run from the library's copy in the temporary folder.
constexpr const char* kSweepkitFinishEntry = "_SweepkitFinish@16";
