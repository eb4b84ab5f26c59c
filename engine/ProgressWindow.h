// The small window the engine shows while a script runs: the product's
// name, the item being worked on and a progress bar, owned by the front
// end's main window. The work runs on a thread of its own while this
// window answers on the engine's thread.
#pragma once
#include "engine/Steps.h"

#include <functional>

namespace worklane {

class ProgressWindow final : public StepObserver {
public:
    // Shown at once. When the window cannot be made the run goes on
    // without it: it only reports, it decides nothing.
    ProgressWindow(HINSTANCE module, HWND owner, const std::string& product);
    // Destroys the window and unregisters its class, so that nothing of the
    // engine's code is left for the system to call afterwards.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Runs work on a thread of its own and keeps the window answering
    // until it has ended and the window has been up kShortestShowMs.
    bool Run(const std::function<bool(StepObserver&)>& work);

    void Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable) override;
    void Item(const std::string& text) override;
    void Advance(ULONGLONG units) override;
    bool Cancelled() override;
    Answer FileInUse(const std::string& path) override;

    static constexpr const char* kClassName = "WorklaneProgress";
    static constexpr DWORD kShortestShowMs = 700;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI WorkThread(void* parameter);
    void Show();

    HINSTANCE m_module;
    bool m_registered = false;
    HWND m_window = nullptr;
    HWND m_phaseText = nullptr;
    HWND m_itemText = nullptr;
    HWND m_bar = nullptr;
    DWORD m_shownAt = 0;

    CRITICAL_SECTION m_lock;
    std::string m_phase, m_item;
    ULONGLONG m_total = 0, m_done = 0;
    bool m_changed = false;
    volatile LONG m_cancelled = 0;
    volatile LONG m_cancellable = 0;
    const std::function<bool(StepObserver&)>* m_work = nullptr;
    bool m_result = false;
};

}  // namespace worklane
