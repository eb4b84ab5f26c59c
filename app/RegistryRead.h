#pragma once
#include <windows.h>
#include "framework/CString.h"

// The text of a registry value under hRoot\strSubKey, whatever its type:
// its bytes up to the first zero, never more than 1,024. The empty string
// when the key or value is missing, access is refused or the value is
// larger than 1,024 bytes.
CString ReadRegString(HKEY hRoot, CString strSubKey, CString strValueName);
