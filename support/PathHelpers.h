// Folders of the program, the temporary files and the system, each ending
// with exactly one backslash, and the dotted-text splitter.
#pragma once
#include "framework/CString.h"

// Platform answers land in a zero-filled scratch buffer of MAX_PATH bytes;
// a folder of 260 characters or more does not fit, and the platform's own
// answer for it (cut or refused) is used as it comes, never written past.
// The one exception: a program path cut inside the program's folder would
// name a folder above it, and GetModuleDir gives the empty string instead.
CString GetModuleDir();
CString GetTempDir();
CString GetSystemDir();

// Cuts the text before the first delimiter into token, keeping the rest
// (after the delimiter) in source. Leading white space of source is dropped
// first. TRUE only when a delimiter followed the token.
BOOL SplitToken(CString& source, CString& token, CString delimiter);

// The rules behind the folder functions, on plain text.
// The text up to and including the last backslash; empty without one.
CString FolderOfPath(const CString& path, UINT codePage);
// The text with its whole run of trailing backslashes replaced by one.
CString WithOneTrailingBackslash(const CString& folder, UINT codePage);
