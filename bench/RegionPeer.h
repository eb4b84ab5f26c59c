// Opens the skinned dialog's outline builder to the timing code; the peer
// never gets a window.
#pragma once
#include "skin/CSkinDialog.h"

class RegionPeer : public CSkinDialog {
public:
    RegionPeer() : CSkinDialog(0, nullptr) {}
    HRGN Region(HBITMAP hSkin, COLORREF clrKey)
    {
        bool outOfMemory = false;
        return RegionFromSkin(hSkin, clrKey, outOfMemory);
    }
};
