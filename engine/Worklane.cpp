// Worklane.dll: carries out one setup script on a thread of its own and
// tells the front end's main window when it has finished.
#include "engine/Worklane.h"

#include "engine/EngineTexts.h"
#include "engine/ProgressWindow.h"
#include "engine/RunLog.h"
#include "engine/Script.h"
#include "engine/ScriptRun.h"

#include <new>

namespace {

using namespace worklane;

struct Launch {
    std::string script;
    HWND owner;
    HMODULE self;
    bool quiet;
    HANDLE leaving = nullptr;  // set by the worker as it leaves (Workers)
};

constexpr const char kRunMutex[] = "Global\\WorklaneRun";
constexpr DWORD kReportTimeoutMs = 5000;

// The worker threads of the runs ExecTask started, for WaitTaskEnd. Each
// has an event it sets once it has finished and is leaving: from then on
// nothing of its run is left to do, and what it still runs is the system's
// (its own reference keeps this module loaded up to its last call, see
// LeaveEngine). A worker counts as ended once its event is set or its
// thread has ended, whichever comes first: the end of a thread can take
// the system a while (Wine has been seen to take more than ten seconds).
// A pair stays until a later ExecTask finds it ended, or the library goes.
// A wait works on copies of the handles, so that it never waits on one
// closed meanwhile.
class Workers {
public:
    void Open() { InitializeCriticalSection(&m_lock); }
    void Close()
    {
        for (DWORD i = 0; i < m_count; ++i) {
            CloseHandle(m_threads[i]);
            CloseHandle(m_leaving[i]);
        }
        m_count = 0;
        DeleteCriticalSection(&m_lock);
    }

    // Starts a worker on launch, which gets the event to set as it
    // leaves; false, with nothing started, when no thread or event could
    // be had or kMax workers still run.
    bool Start(LPTHREAD_START_ROUTINE entry, Launch* launch)
    {
        EnterCriticalSection(&m_lock);
        DWORD kept = 0;
        for (DWORD i = 0; i < m_count; ++i) {
            if (Ended(m_leaving[i], m_threads[i], 0)) {
                CloseHandle(m_threads[i]);
                CloseHandle(m_leaving[i]);
            } else {
                m_threads[kept] = m_threads[i];
                m_leaving[kept++] = m_leaving[i];
            }
        }
        m_count = kept;
        HANDLE leaving = m_count < kMax ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr;
        launch->leaving = leaving;
        HANDLE thread = leaving ? CreateThread(nullptr, 0, entry, launch, 0, nullptr) : nullptr;
        if (thread) {
            m_threads[m_count] = thread;
            m_leaving[m_count++] = leaving;
        } else if (leaving) {
            CloseHandle(leaving);
        }
        LeaveCriticalSection(&m_lock);
        return thread != nullptr;
    }

    // True when every worker has ended within ms. A copy that cannot be
    // made counts as a worker still running.
    bool WaitAll(DWORD ms)
    {
        HANDLE threads[kMax], leaving[kMax];
        DWORD n = 0;
        bool whole = true;
        const HANDLE process = GetCurrentProcess();
        EnterCriticalSection(&m_lock);
        for (DWORD i = 0; i < m_count; ++i) {
            if (!DuplicateHandle(process, m_threads[i], process, &threads[n], SYNCHRONIZE, FALSE, 0)) {
                whole = false;
                continue;
            }
            if (!DuplicateHandle(process, m_leaving[i], process, &leaving[n], SYNCHRONIZE, FALSE, 0)) {
                CloseHandle(threads[n]);
                whole = false;
                continue;
            }
            ++n;
        }
        LeaveCriticalSection(&m_lock);
        const DWORD start = GetTickCount();
        bool ended = whole;
        for (DWORD i = 0; i < n && ended; ++i) {
            DWORD spent = GetTickCount() - start;
            ended = Ended(leaving[i], threads[i], spent < ms ? ms - spent : 0);
        }
        for (DWORD i = 0; i < n; ++i) {
            CloseHandle(threads[i]);
            CloseHandle(leaving[i]);
        }
        return ended;
    }

private:
    static bool Ended(HANDLE leaving, HANDLE thread, DWORD ms)
    {
        const HANDLE either[] = {leaving, thread};
        return WaitForMultipleObjects(2, either, FALSE, ms) < WAIT_OBJECT_0 + 2;
    }

    static constexpr DWORD kMax = MAXIMUM_WAIT_OBJECTS;
    CRITICAL_SECTION m_lock;
    HANDLE m_threads[kMax] = {};
    HANDLE m_leaving[kMax] = {};
    DWORD m_count = 0;
};

Workers g_workers;

// Shows the text in a message box, or in quiet mode hands it to the owner
// window as WM_COPYDATA, sent and waited for (bounded), so that it has
// arrived before WM_TASK_DONE is posted.
void Tell(const Launch& launch, const std::string& caption, const std::string& text)
{
    NoteRun("message \"" + caption + "\": " + text);
    if (!launch.quiet) {
        MessageBoxA(launch.owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
        return;
    }
    COPYDATASTRUCT data = {kEngineReportTag, static_cast<DWORD>(text.size() + 1), const_cast<char*>(text.c_str())};
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(launch.owner, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG,
                        kReportTimeoutMs, &answer);
}

// Quiet mode's observer: no window to show anything in, nobody to stop
// the run, and nobody to answer a question, which counts as Cancel.
class QuietObserver final : public StepObserver {
public:
    void Phase(const std::string&, ULONGLONG, bool) override {}
    void Item(const std::string&) override {}
    void Advance(ULONGLONG) override {}
    bool Cancelled() override { return false; }
    Answer FileInUse(const std::string&) override { return Answer::Cancel; }
};

// One run on the machine at a time, whoever starts it: a mutex in the
// global namespace, held for the whole run, recovery included. A mutex
// left by a process that ended counts as free.
class RunGuard {
public:
    RunGuard() : m_mutex(CreateMutexA(nullptr, FALSE, kRunMutex))
    {
        if (!m_mutex)
            return;
        DWORD wait = WaitForSingleObject(m_mutex, 0);
        m_owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }
    ~RunGuard()
    {
        if (m_owned)
            ReleaseMutex(m_mutex);
        if (m_mutex)
            CloseHandle(m_mutex);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool Owned() const { return m_owned; }

private:
    HANDLE m_mutex;
    bool m_owned = false;
};

struct Outcome {
    DWORD result = kTaskFailed;
    std::vector<std::pair<std::string, std::string>> texts;  // caption, text
};

// Undoes what an interrupted run left, then reads and checks the script
// again (the install folder may come from a value the undo put back) and
// carries it out.
bool Work(const Launch& launch, bool pending, Script& script, Failure& failure, bool& readOk, StepObserver& observer,
          Outcome& outcome)
{
    try {
        if (pending) {
            Recovery recovery = RecoverLeftOver(Journal::DefaultPath(), observer);
            NoteRun(recovery.undone ? "an interrupted run was undone" : "an interrupted run's journal was looked at");
            for (const std::string& line : recovery.notUndone)
                NoteRun("not undone: " + line);
            std::string told = RecoveryNotice(recovery, launch.quiet);
            if (!told.empty())
                outcome.texts.emplace_back(FailureCaption(script.product), told);
            script = Script();
            readOk = ReadScript(launch.script, script, failure);
        }
        if (!readOk) {
            outcome.texts.emplace_back(FailureCaption(script.product),
                                       FailureText(script.path.empty() ? launch.script : script.path, failure));
            return false;
        }
        RunReport report = RunWithUndo(script, Journal::DefaultPath(), observer);
        if (!report.notice.empty())
            outcome.texts.emplace_back(FailureCaption(script.product), report.notice);
        if (!report.text.empty())
            outcome.texts.emplace_back(FailureCaption(script.product), report.text);
        else if (launch.quiet && !report.inUse.empty())
            outcome.texts.emplace_back(FailureCaption(script.product),
                                       report.inUse + Say(EngineText::StoppedInUse));
        // Nobody can stop a quiet run: a Cancel there only answers a file
        // in use, and that run failed.
        outcome.result = report.outcome == RunOutcome::Done
                             ? (report.restartRemovals.empty() ? kTaskDone : kTaskRestart)
                         : report.outcome == RunOutcome::Cancelled && !launch.quiet ? kTaskCancelled
                                                                                    : kTaskFailed;
        return report.outcome == RunOutcome::Done;
    } catch (const std::bad_alloc&) {
        outcome.texts.emplace_back(Say(EngineText::CaptionAlone), Say(EngineText::NoMemory));
        outcome.result = kTaskFailed;
        return false;
    }
}

// Refuses a second run, reads and checks the whole script, then carries it
// out (after undoing an interrupted run, if one was left) with the
// progress window up, or without it in quiet mode. Returns WM_TASK_DONE's
// WPARAM; the user has been told why when it is not kTaskDone.
DWORD RunScript(const Launch& launch)
{
    RunGuard guard;
    if (!guard.Owned()) {
        Tell(launch, Say(EngineText::CaptionAlone), Say(EngineText::AnotherRun));
        return kTaskBusy;
    }
    Outcome outcome;
    try {
        Script script;
        Failure failure;
        bool readOk = ReadScript(launch.script, script, failure);
        bool pending = GetFileAttributesA(Journal::DefaultPath().c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!readOk && !pending) {
            Tell(launch, FailureCaption(script.product),
                 FailureText(script.path.empty() ? launch.script : script.path, failure));
            return kTaskFailed;
        }
        auto work = [&](StepObserver& observer) {
            LoggingObserver logged(observer);
            return Work(launch, pending, script, failure, readOk, logged, outcome);
        };
        if (launch.quiet) {
            QuietObserver observer;
            work(observer);
        } else {
            ProgressWindow progress(launch.self, launch.owner, script.product);
            progress.Run(work);
            for (const auto& text : outcome.texts)
                Tell(launch, text.first, text.second);
            return outcome.result;
        }
    } catch (const std::bad_alloc&) {
        outcome.texts.emplace_back(Say(EngineText::CaptionAlone), Say(EngineText::NoMemory));
        outcome.result = kTaskFailed;
    }
    for (const auto& text : outcome.texts)
        Tell(launch, text.first, text.second);
    return outcome.result;
}

const char* OutcomeName(DWORD result)
{
    switch (result) {
    case kTaskDone:
        return "done";
    case kTaskCancelled:
        return "stopped by the user, and undone";
    case kTaskBusy:
        return "refused: another run was working";
    default:
        return "failed, and undone";
    }
}

// RunScript with a run log of its own in the user's temporary folder (and
// in quiet mode, where the command line asks for it, a copy at /log:PATH).
DWORD LoggedRun(const Launch& launch)
{
    char temp[MAX_PATH + 1] = {};
    DWORD n = GetTempPathA(sizeof temp, temp);
    std::string copy = launch.quiet ? runlog::CopyPathOf(ArgumentsOf(GetCommandLineA())) : std::string();
    RunLog log(n > 0 && n < sizeof temp ? std::string(temp) : std::string(), copy);
    RunLog::SetActive(&log);
    log.Write("Worklane run log: " + launch.script + (launch.quiet ? " (quiet)" : " (by hand)"));
    DWORD result = RunScript(launch);
    log.Write(std::string("outcome: ") + OutcomeName(result) + " (" + std::to_string(result) + ")");
    RunLog::SetActive(nullptr);
    return result;
}

// The worker's last three calls are chained through return addresses, so
// that no instruction of this module runs once its reference is dropped:
// FreeLibrary(self) may unmap it (the front end may have freed its own
// reference long ago), and the front end, woken by the posted notice, may
// free and delete the file at once. On i686 stdcall each callee pops its
// own arguments, so one hand-built frame serves all three:
//   [esp]      PostMessageA   FreeLibrary's return address
//   [esp+4]    self           FreeLibrary's argument
//   [esp+8]    ExitThread     PostMessageA's return address
//   [esp+12]   owner, WM_TASK_DONE, result, 0   PostMessageA's arguments
//   [esp+28]   0              ExitThread's return address, never used
//   [esp+32]   result         ExitThread's argument
// The addresses come from GetProcAddress so that none of them is a stub
// inside this module.
[[noreturn]] void LeaveEngine(HMODULE self, HWND owner, DWORD result)
{
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    HMODULE user = GetModuleHandleA("user32.dll");
    auto freeLibrary = reinterpret_cast<DWORD_PTR>(GetProcAddress(kernel, "FreeLibrary"));
    auto exitThread = reinterpret_cast<DWORD_PTR>(GetProcAddress(kernel, "ExitThread"));
    auto postMessage = reinterpret_cast<DWORD_PTR>(GetProcAddress(user, "PostMessageA"));
    DWORD_PTR frame[9] = {
        postMessage, reinterpret_cast<DWORD_PTR>(self), exitThread, reinterpret_cast<DWORD_PTR>(owner),
        WM_TASK_DONE, result, 0, 0, result,
    };
    asm volatile(
        "movl %0, %%esp\n\t"
        "jmp *%1"
        :
        : "r"(frame), "r"(freeLibrary)
        : "memory");
    __builtin_unreachable();
}

DWORD WINAPI Worker(void* parameter)
{
    auto* launch = static_cast<Launch*>(parameter);
    HWND owner = launch->owner;
    HMODULE self = launch->self;
    DWORD result = kTaskFailed;
    try {
        result = LoggedRun(*launch);
    } catch (...) {
        result = kTaskFailed;
    }
    HANDLE leaving = launch->leaving;
    delete launch;
    SetEvent(leaving);
    LeaveEngine(self, owner, result);
}

}  // namespace

// Thread notices are of no use here, and a thread that ends after the
// module is gone must not be routed into it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        DisableThreadLibraryCalls(instance);
        g_workers.Open();
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // Unloaded by FreeLibrary; at the process's end nothing needs
        // closing.
        g_workers.Close();
    }
    return TRUE;
}

// The front end's window is found through its main dialog object: the
// HWND member right after the virtual table pointer (OwnerWindowOf). A
// pointer whose slot holds no window of the calling thread starts nothing.
// nMode kExecQuiet runs without a window; any other value with it. The
// script path is copied here:
// its buffer stays the front end's. The worker holds a reference of its
// own to this module for the whole run, so the front end may free its
// reference at any time.
extern "C" int __cdecl ExecTask(char* pszScript, int nMode, void* pOwner)
{
    HWND owner = OwnerWindowOf(pOwner);
    if (!owner)
        return 0;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&ExecTask), &self))
        return 0;
    Launch* launch = nullptr;
    try {
        launch = new Launch{pszScript ? pszScript : "", owner, self, nMode == kExecQuiet};
    } catch (...) {
        FreeLibrary(self);
        return 0;
    }
    // The user is spoken to in the setup's language; what a quiet run
    // reports goes to the log, which is English.
    SetEngineLanguage(launch->quiet ? Language::English : ProcessLanguageChoice().language);
    if (!g_workers.Start(Worker, launch)) {
        delete launch;
        FreeLibrary(self);
        return 0;
    }
    return 1;
}

extern "C" int __cdecl AskStopTask()
{
    return ProgressWindow::AskCurrentToStop() ? 1 : 0;
}

extern "C" int __cdecl WaitTaskEnd(DWORD ms)
{
    return g_workers.WaitAll(ms) ? 1 : 0;
}
