// Carries out the recovery of an interrupted run, as the engine does before
// a run, in a process of its own that the tests can kill at any moment.
// Exit code 0: the journal was undone whole (or there was none); 1: the
// recovery has something to tell (a refusal, or what it could not put
// back), which goes to the standard output.
#include "engine/Journal.h"
#include "engine/ScriptRun.h"

#include <stdio.h>

namespace {

class QuietObserver final : public worklane::StepObserver {
public:
    void Phase(const std::string&, ULONGLONG, bool) override {}
    void Item(const std::string&) override {}
    void Advance(ULONGLONG) override {}
    bool Cancelled() override { return false; }
    Answer FileInUse(const std::string&) override { return Answer::Cancel; }
};

}  // namespace

int main()
{
    QuietObserver observer;
    worklane::Recovery recovery = worklane::RecoverLeftOver(worklane::Journal::DefaultPath(), observer);
    if (recovery.text.empty())
        return 0;
    fputs(recovery.text.c_str(), stdout);
    return 1;
}
