#include "framework/CRichEditCtrl.h"

BOOL AfxInitRichEdit()
{
    static HMODULE s_hRichEdit = LoadLibraryExA("RICHED32.DLL", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return s_hRichEdit != nullptr;
}
