// The small window the engine shows while a script runs: the stretch of
// work under way, the item being done, a progress bar and Cancel, owned by
// the front end's main window. The window lives on the engine's worker
// thread; the work runs on a thread of its own and only leaves word of
// how far it has got, which a timer shows a few times a second.
#pragma once
#include "engine/Steps.h"

#include <exception>
#include <functional>

namespace worklane {

class ProgressWindow final : public StepObserver {
public:
    // Shown at once, without taking the activation. When the window cannot
    // be made the run goes on without it: it only reports, it decides
    // nothing.
    ProgressWindow(HINSTANCE module, HWND owner, const std::string& product);
    // Destroys the window and unregisters its class, so that nothing of the
    // engine's code is left for the system to call afterwards.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Runs work on a thread of its own and keeps the window answering
    // meanwhile. Returns work's result once that thread has ended and the
    // window has been up for kShortestShowMs, so that a quick run is a
    // moment the user can read rather than a flicker. An exception work
    // throws comes out of Run after its thread has ended.
    bool Run(const std::function<bool(StepObserver&)>& work);

    void Phase(const std::string& text, ULONGLONG totalUnits, bool cancellable) override;
    void Item(const std::string& text) override;
    void Advance(ULONGLONG units) override;
    bool Cancelled() override;
    Answer FileInUse(const std::string& path) override;

    // Asks the window of the run that works, if there is one, to show its
    // stop question (posted: it comes on the window's own thread). False
    // when no run with a window works in this process.
    static bool AskCurrentToStop();

    static constexpr const char* kClassName = "WorklaneProgress";
    static constexpr DWORD kShortestShowMs = 700;
    // How long the line that says why Windows has to wait stays up after
    // a shutdown or log-off was held.
    static constexpr DWORD kHeldShutdownShowMs = 10000;

private:
    struct Question;

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD WINAPI WorkThread(void* self);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Show();
    void AskToStop();
    void WithdrawStopQuestion();
    void AnswerFileInUse();
    void PumpUntil(HANDLE thread, DWORD deadline);
    // While the work runs, Windows is asked to hold a shutdown or log-off
    // with a reason the user is shown; off again once the work has ended.
    void HoldShutdown(bool hold);

    HINSTANCE m_module;
    HWND m_owner;
    DWORD m_windowThread = 0;
    std::string m_product;
    bool m_registered = false;
    HWND m_window = nullptr;
    HWND m_phaseText = nullptr;
    HWND m_itemText = nullptr;
    HWND m_bar = nullptr;
    HWND m_cancel = nullptr;
    DWORD m_shownAt = 0;

    // What the work side leaves for the window, under m_lock. The serial
    // numbers tell the timer what changed since it last looked.
    CRITICAL_SECTION m_lock;
    std::string m_phase;
    unsigned m_phaseSerial = 0;
    std::string m_item;
    unsigned m_itemSerial = 0;
    ULONGLONG m_total = 0;
    ULONGLONG m_done = 0;
    bool m_cancellable = true;
    bool m_cancelled = false;
    Question* m_question = nullptr;

    // What the window shows now; touched on the window's thread only.
    unsigned m_shownPhase = 0;
    unsigned m_shownItem = 0;
    int m_shownPos = -1;
    bool m_shownCancel = true;
    bool m_asking = false;
    bool m_askingToStop = false;
    bool m_running = false;
    HANDLE m_thread = nullptr;
    bool m_shutdownHeld = false;
    DWORD m_heldShutdownAt = 0;  // the last shutdown or log-off refused, 0: none
    bool m_showingHeld = false;

    // The work and its outcome, while Run runs.
    const std::function<bool(StepObserver&)>* m_work = nullptr;
    bool m_result = false;
    std::exception_ptr m_error;
};

}  // namespace worklane
