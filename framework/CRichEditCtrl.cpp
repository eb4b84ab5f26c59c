#include "framework/CRichEditCtrl.h"
#include "support/LibrarySearch.h"

BOOL AfxInitRichEdit()
{
    static HMODULE s_hRichEdit = LoadSystemLibrary("RICHED32.DLL");
    return s_hRichEdit != nullptr;
}
