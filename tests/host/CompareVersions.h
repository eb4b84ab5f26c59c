// The main dialog's version comparison, declared for the host build, which
// compiles its definition taken from app/CSetupDlg.cpp.
#pragma once
#include "support/PathHelpers.h"

struct CSetupDlg {
    static BOOL CompareVersions(CString strNew, CString strOld);
};
