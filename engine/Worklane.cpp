// Worklane.dll: carries out one setup script on a thread of its own and
// tells the front end's main window when it has finished.
#include "engine/Worklane.h"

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
};

constexpr const char kRunMutex[] = "Global\\WorklaneRun";
constexpr DWORD kReportTimeoutMs = 5000;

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
            std::vector<std::string> notUndone;
            bool undone = RecoverLeftOver(Journal::DefaultPath(), observer, notUndone);
            NoteRun(undone ? "an interrupted run was undone" : "an interrupted run's journal was cleared");
            for (const std::string& line : notUndone)
                NoteRun("not undone: " + line);
            if (undone && (launch.quiet || !notUndone.empty()))
                outcome.texts.emplace_back(FailureCaption(script.product), RecoveryText(notUndone));
            script = Script();
            readOk = ReadScript(launch.script, script, failure);
        }
        if (!readOk) {
            outcome.texts.emplace_back(FailureCaption(script.product),
                                       FailureText(script.path.empty() ? launch.script : script.path, failure));
            return false;
        }
        RunReport report = RunWithUndo(script, Journal::DefaultPath(), observer);
        if (!report.text.empty())
            outcome.texts.emplace_back(FailureCaption(script.product), report.text);
        else if (launch.quiet && !report.inUse.empty())
            outcome.texts.emplace_back(FailureCaption(script.product),
                                       report.inUse + " The setup was stopped and its changes were undone.");
        outcome.result = report.outcome == RunOutcome::Done        ? kTaskDone
                         : report.outcome == RunOutcome::Cancelled ? kTaskCancelled
                                                                   : kTaskFailed;
        return outcome.result == kTaskDone;
    } catch (const std::bad_alloc&) {
        outcome.texts.emplace_back("Setup", "There was not enough memory to carry out the setup script.");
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
        Tell(launch, "Setup",
             "Another setup is already running on this computer. Wait until it has finished, then start this "
             "one again.\n\nNothing was changed.");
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
        outcome.texts.emplace_back("Setup", "There was not enough memory to carry out the setup script.");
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
    std::string copy = launch.quiet ? runlog::CopyPathOf(runlog::ArgumentsOf(GetCommandLineA())) : std::string();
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
    delete launch;
    LeaveEngine(self, owner, result);
}

}  // namespace

// Thread notices are of no use here, and a thread that ends after the
// module is gone must not be routed into it.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        DisableThreadLibraryCalls(instance);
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
    HANDLE thread = CreateThread(nullptr, 0, Worker, launch, 0, nullptr);
    if (!thread) {
        delete launch;
        FreeLibrary(self);
        return 0;
    }
    CloseHandle(thread);
    return 1;
}
