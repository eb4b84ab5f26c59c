// One reference to a library loaded by the program. Replacing it frees the
// reference held before only after the new one is taken, so that a library
// loaded again stays in memory across the change.
//
// Going out of scope frees nothing: the owner lets go of a library at the
// points of its own choosing (Free), and what is still loaded when the
// process ends goes with it. A library whose thread may still be running
// its code is never unloaded from under it by a destructor.
#pragma once
#include <windows.h>

class CLibrary {
public:
    CLibrary() = default;
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;

    // Takes over hModule, which may be null, then frees the earlier one.
    void Reset(HMODULE hModule)
    {
        HMODULE previous = m_hModule;
        m_hModule = hModule;
        if (previous)
            FreeLibrary(previous);
    }
    void Free() { Reset(nullptr); }

    operator HMODULE() const { return m_hModule; }

private:
    HMODULE m_hModule = nullptr;
};
