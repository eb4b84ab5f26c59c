// The rule that decides whether this setup ranks above an installed copy.
#pragma once
#include "framework/CString.h"

// TRUE when strNew ranks above strOld, comparing dot-separated tokens as
// text.
BOOL CompareVersions(CString strNew, CString strOld);
