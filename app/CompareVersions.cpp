/*
 * Ranks dotted versions token by token as text: the first difference decides, so "10" ranks below
 * "9", and equal versions give FALSE.
 */
#include "app/CompareVersions.h"
#include "support/PathHelpers.h"

BOOL CompareVersions(CString strNew, CString strOld)
{
    CString tokNew, tokOld;
    for (;;) {
        BOOL more = SplitToken(strNew, tokNew, ".");
        if (SplitToken(strOld, tokOld, "."))
            more = TRUE;
        int order = tokNew.Compare(tokOld);
        if (order > 0)
            return TRUE;
        if (order < 0)
            return FALSE;
        if (!more)
            return FALSE;
    }
}
