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
    void Complete();

    void Item(const std::string& text) override;
    void Fraction(ULONGLONG done, ULONGLONG total) override;
    void Pump() override;

    static constexpr const char* kClassName = "WorklaneProgress";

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
};

}  // namespace worklane
