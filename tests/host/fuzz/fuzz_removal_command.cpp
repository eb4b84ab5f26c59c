// The self-removal command line from any runner, folder and program path,
// into a heap buffer of exactly the capacity given: the whole line when it
// fits, an empty buffer when it does not, and never a byte past the end.
#include "app/ExitRules.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const size_t cap = in.ConsumeIntegralInRange<size_t>(0, 1100);
    static const RemoverForm kForms[] = {RemoverForm::CurrentDir, RemoverForm::ModuleDir, RemoverForm::None};
    const RemoverForm form = in.PickValueInArray(kForms);
    const std::string runner = in.ConsumeRandomLengthString(800);
    const std::string moduleDir = in.ConsumeRandomLengthString(800);
    const std::string program = in.ConsumeRemainingBytesAsString();
    const std::string r(runner.c_str()), m(moduleDir.c_str()), p(program.c_str());

    std::unique_ptr<char[]> buf(new char[cap]);
    const bool ok = BuildRemovalCommand(buf.get(), cap, r.c_str(), form, m.c_str(), p.c_str());
    std::string expected = r;
    if (form == RemoverForm::CurrentDir)
        expected += " sweepkit.dll,_Sweepkit@16 " + p;
    else if (form == RemoverForm::ModuleDir)
        expected += " \"" + m + "sweepkit.dll\",_Sweepkit@16 " + p;
    const bool fits = form != RemoverForm::None && expected.size() + 1 <= cap;
    FUZZ_CHECK(ok == fits);
    if (ok)
        FUZZ_CHECK(std::strcmp(buf.get(), expected.c_str()) == 0);
    else if (cap > 0)
        FUZZ_CHECK(buf[0] == '\0');

    std::unique_ptr<char[]> runnerBuf(new char[cap]);
    const std::string runnerPath = m + "\\rundll32.exe";
    const bool runnerOk = BuildRunnerPath(runnerBuf.get(), cap, m.c_str());
    FUZZ_CHECK(runnerOk == (runnerPath.size() + 1 <= cap));
    if (runnerOk)
        FUZZ_CHECK(std::strcmp(runnerBuf.get(), runnerPath.c_str()) == 0);
    else if (cap > 0)
        FUZZ_CHECK(runnerBuf[0] == '\0');
    return 0;
}
