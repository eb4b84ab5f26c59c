// The arguments of a command line: what follows the program's name, quoted
// or not. Shared by the front end's switches, the language choice and the
// engine's run log, which all read the same process's command line.
#pragma once

// Points into commandLine past the program's name and the blanks after
// it; "" for a null or empty line.
const char* ArgumentsOf(const char* commandLine);
