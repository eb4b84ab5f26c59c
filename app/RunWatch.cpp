#include "app/RunWatch.h"

namespace {

// The engine works while a run is in progress, unless an engine that can
// be asked says that none of its threads runs any more. An engine that
// cannot be asked counts as done once its notice came, as it always has.
bool EngineWorks(const RunFacts& facts)
{
    return facts.runWorking && !(facts.engineWatchable && facts.engineEnded);
}

}  // namespace

CloseAction DecideClose(const RunFacts& facts)
{
    return facts.runWorking && facts.engineWatchable ? CloseAction::AskEngine : CloseAction::Close;
}

NoticeAction DecideNotice(const RunFacts& facts, bool busyRefusal)
{
    if (!facts.runWorking)
        return NoticeAction::IgnoreNoRun;
    if (!facts.engineWatchable)
        return NoticeAction::Honour;
    if (busyRefusal)
        return NoticeAction::IgnoreBusy;
    return facts.engineEnded ? NoticeAction::Honour : NoticeAction::WaitForEnd;
}

BOOL AnswerEndSession(const RunFacts& facts)
{
    return EngineWorks(facts) ? FALSE : TRUE;
}

CString InstalledCopyElsewhere(const CString& setupPath, const CString& moduleDir)
{
    const char* p = setupPath;
    const int n = setupPath.GetLength();
    bool full = (n >= 3 && p[1] == ':' && p[2] == '\\' && IsCharAlphaA(p[0])) ||
                (n >= 3 && p[0] == '\\' && p[1] == '\\' && p[2] != '\\');
    if (!full || p[n - 1] == '\\')
        return CString();
    CString folder = setupPath + "\\";
    if (lstrcmpiA(folder, moduleDir) == 0)
        return CString();
    return folder;
}
