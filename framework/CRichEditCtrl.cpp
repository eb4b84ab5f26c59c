/*
 * Loads the rich edit library and keeps the first result, even a failure.
 */
#include "framework/CRichEditCtrl.h"

BOOL AfxInitRichEdit(HMODULE (*load)(const char* name))
{
    static HMODULE s_hRichEdit = load("RICHED32.DLL");
    return s_hRichEdit != nullptr;
}
