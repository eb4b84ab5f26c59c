// The small window the engine shows while a script runs: the product's
// name, the step being done and a progress bar, owned by the front end's
// main window and living on the engine's own thread.
#pragma once
#include "engine/Steps.h"

namespace worklane {

class ProgressWindow final : public StepObserver {
public:
    // Shown at once. When the window cannot be made the run goes on
    // without it: it only reports, it decides nothing.
    ProgressWindow(HINSTANCE module, HWND owner, const std::string& product, size_t stepCount);
    // Destroys the window and unregisters its class, so that nothing of the
    // engine's code is left for the system to call afterwards.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    void BeginStep(size_t index, const std::string& text);
    // Fills the bar and keeps the window up until it has been shown for
    // kShortestShowMs, so that a quick run is a moment the user can read
    // rather than a flicker.
    void Complete();

    void Item(const std::string& text) override;
    void Fraction(ULONGLONG done, ULONGLONG total) override;
    void Pump() override;

    static constexpr const char* kClassName = "WorklaneProgress";
    static constexpr DWORD kShortestShowMs = 700;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void SetBar(size_t index, ULONGLONG done, ULONGLONG total);

    HINSTANCE m_module;
    bool m_registered = false;
    HWND m_window = nullptr;
    HWND m_stepText = nullptr;
    HWND m_bar = nullptr;
    size_t m_stepCount;
    size_t m_index = 0;
    DWORD m_shownAt = 0;
};

}  // namespace worklane
