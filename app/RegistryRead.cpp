#include "app/RegistryRead.h"

CString ReadRegString(HKEY hRoot, CString strSubKey, CString strValueName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, strSubKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return CString();
    BYTE data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(hKey, strValueName, nullptr, &type, data, &size);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS)
        return CString();
    // A value of exactly 1,024 bytes has no room for a zero: take the bytes
    // up to the first zero, at most all 1,024 of them.
    const char* text = reinterpret_cast<const char*>(data);
    int n = 0;
    while (n < static_cast<int>(sizeof data) && text[n] != '\0')
        ++n;
    return CString(text, n);
}
