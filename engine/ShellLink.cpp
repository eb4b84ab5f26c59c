/*
 * Builds a link object in memory through COM, fills it from a ShellLink and saves it under the
 * given path. The steps depend on each other: the path is converted before COM starts, each later
 * step runs only if the one before succeeded, and both interfaces are released before
 * CoUninitialize. The first failing HRESULT is what the caller gets.
 */
#include "engine/ShellLink.h"

#include <objbase.h>
#include <shlobj.h>

namespace worklane {

namespace {

// IPersistFile takes the file name in UTF-16; the engine's paths are in
// the ANSI code page.
std::wstring Widen(const std::string& text)
{
    // With -1 as the length, the count includes the terminating null: "a.lnk" gives 6, and the
    // resize below cuts the string to 5. Empty text and a failed conversion both come back empty,
    // which WriteShellLink refuses.
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

HRESULT Fill(IShellLinkA* shell, const ShellLink& link)
{
    HRESULT hr = shell->SetPath(link.target.c_str());
    if (SUCCEEDED(hr) && !link.arguments.empty())
        hr = shell->SetArguments(link.arguments.c_str());
    if (SUCCEEDED(hr) && !link.workFolder.empty())
        hr = shell->SetWorkingDirectory(link.workFolder.c_str());
    if (SUCCEEDED(hr) && !link.icon.empty())
        hr = shell->SetIconLocation(link.icon.c_str(), 0);
    if (SUCCEEDED(hr) && !link.description.empty())
        hr = shell->SetDescription(link.description.c_str());
    return hr;
}

}  // namespace

HRESULT WriteShellLink(const ShellLink& link, const std::string& path)
{
    std::wstring file = Widen(path);
    if (file.empty())
        return E_INVALIDARG;
    // S_FALSE: COM was already initialised on this thread; it still needs
    // its matching CoUninitialize.
    HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A thread already set up for multithreaded COM fails here; a failed call must not be matched
    // by CoUninitialize.
    if (FAILED(init))
        return init;
    IShellLinkA* shell = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                  reinterpret_cast<void**>(&shell));
    if (SUCCEEDED(hr)) {
        hr = Fill(shell, link);
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(hr))
            hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
        if (SUCCEEDED(hr)) {
            hr = persist->Save(file.c_str(), TRUE);
            persist->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    return hr;
}

}  // namespace worklane
