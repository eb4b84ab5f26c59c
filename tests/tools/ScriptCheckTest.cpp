// ScriptCheck.exe on the distribution's own scripts, on a table of broken
// ones (every problem with its line and column, several in one file), and
// its plan of a run with the places resolved for this machine.
#include "tests/harness/Harness.h"

#include <gtest/gtest.h>
#include <shlobj.h>

namespace {

// Starts the checker as a child process and compares its exit code and its text, word for word,
// with what the tests expect. RunChecker sends the child's output to a file, waits for the child
// and hands back a CheckRun; the tests turn its lines into one string with Joined and compare that
// with text they build themselves. The exit codes expected are 0 for a clean run, 1 for a problem
// or a failed verification, 2 for warnings alone and 3 for a usage error. The fixture clears the
// product's registry key around each test, because an install folder recorded there changes what
// the checker prints. Folder names from harness::Stage and harness::DistDir end in a backslash,
// which the tests rely on when they append file names.
struct CheckRun {
    // Keeps this value when the child never started, so such a run cannot pass for one of the
    // codes the tests expect.
    DWORD exitCode = 0xFFFFFFFF;
    std::vector<std::string> lines;  // standard output, line by line
};

// Runs the checker with args, its standard output into a file; bounded.
CheckRun RunChecker(const std::string& args)
{
    CheckRun run;
    // The name is the same for every run, so a run's output must be read before the next run
    // starts; CREATE_ALWAYS below empties the file each time.
    std::string outPath = harness::Stage("script-check-out", false) + "out.txt";
    // The TRUE makes the file handle inheritable. Together with the TRUE passed to CreateProcessA,
    // it lets the child write to the handle; without either, the child would have no usable
    // output.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot create " << outPath;
        return run;
    }
    std::string exe = std::string(KY_TOOLS_DIR) + "\\ScriptCheck.exe";
    std::string cmd = "\"" + exe + "\" " + args;
    // CreateProcessA takes its command line as a non-const pointer, so the text goes into a buffer
    // of its own, with the terminating null added by hand.
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back('\0');
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    // Errors go to the same file as normal output, so a message on either stream ends up in the
    // lines and must be part of the expected text.
    si.hStdError = out;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(exe.c_str(), buf.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // The child holds its own inherited copy of the handle, so this one is closed whether or not
    // the start worked, and before the file is read back.
    CloseHandle(out);
    if (!started) {
        ADD_FAILURE() << "cannot start " << exe << ": error " << GetLastError();
        return run;
    }
    // A checker that hangs is ended after 30 seconds. The second wait lets the termination finish,
    // since GetExitCodeProcess would otherwise report a process that is still active. The exit
    // code is then 1, the same as for a script with a problem, so it is the recorded failure that
    // tells a hang apart.
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        ADD_FAILURE() << "ScriptCheck.exe " << args << " did not end";
    }
    GetExitCodeProcess(pi.hProcess, &run.exitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string text = harness::ReadFile(outPath);
    size_t start = 0;
    // Splits at line feeds. For "a\r\nb" the first pass finds the feed at 2, takes "a\r", drops
    // the carriage return and goes on at 3; the second finds no feed, takes "b" up to the end at 4
    // and sets start to 5, which ends the loop. A final line feed adds no empty line, but empty
    // lines in between are kept, and an empty file gives no lines.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        run.lines.push_back(line);
        start = end + 1;
    }
    return run;
}

// Adds the quotes and escapes nothing. Under the usual Windows argument rules a backslash right
// before the closing quote would escape it, so callers that pass a folder cut its trailing
// backslash first.
std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// Ends every line with a line feed, the last one included, so expected text written out as a
// literal must end with one too. Comparing whole strings rather than single lines also catches
// missing, extra and reordered lines in one check.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& line : lines)
        s += line + "\n";
    return s;
}

// Returns an empty string when the system cannot name the folder, so a path built on the result
// would then begin with a backslash; PlanResolvesPlaces tests for just that.
std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH];
    // Asks for the folder's current place, not its default one, so a folder that was moved on this
    // machine is still named correctly.
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return std::string();
    return buf;
}

std::string ProgramFiles()
{
    return ShellFolder(CSIDL_PROGRAM_FILES);
}

std::string CommonPrograms()
{
    return ShellFolder(CSIDL_COMMON_PROGRAMS);
}

// The local date as eight digits, year, month and day, with zeros in front: month 3 becomes "03".
// This is the form the plan shows for InstallDate.
std::string Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    wsprintfA(text, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

class ScriptCheck : public ::testing::Test {
protected:
    // Also clears what an earlier program or an interrupted run left in the key. The key lies
    // under HKEY_LOCAL_MACHINE, so the tests need the right to change it.
    void SetUp() override { harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, harness::kProductKey); }
    // Runs after a failed ASSERT as well, so values a test recorded do not reach whatever comes
    // next.
    void TearDown() override { harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, harness::kProductKey); }
};

// All three scripts go into one run, so this also fixes that the results come in the order of the
// arguments. Exit code 0 rules out warnings too, as a run with warnings alone gives 2.
TEST_F(ScriptCheck, DistributionScriptsPass)
{
    const std::string dist = harness::DistDir();
    const char* scripts[] = {"Install.xml", "repair.xml", "UnInstall.xml"};
    std::string args;
    std::vector<std::string> expected;
    for (const char* s : scripts) {
        args += Quoted(dist + s) + " ";
        expected.push_back(dist + s + ": no problems");
    }
    CheckRun run = RunChecker(args);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ(Joined(expected), Joined(run.lines));
}

// Each broken script with every line the checker must print for it, in
// the order of the text. The scripts lie in a folder of their own beside
// present.txt and a folder payload\, so that only the missing sources
// are reported.
TEST_F(ScriptCheck, BrokenScriptsReportEveryProblem)
{
    // The closing part of every message about an unknown place. A place added to the checker or
    // renamed there has to be changed here as well.
    const std::string kPlaces = "{installdir}, {programfiles}, {windows}, {system}, {temp}, {commonprograms}, "
                                "{commondesktop}, {commonappdata}, and in a value {installdate} (write {{ for a "
                                "brace)";
    // Every script here that copies from its folder: the folder has no
    // manifest.
    const std::string kNoManifest = ": warning: the script's folder has no Setup.manifest, so a run copies its "
                                    "files without telling a damaged medium (the distribution's build writes it)";
    // Shared by all the scripts of the table; it must stay without a Setup.manifest, or the
    // expected manifest warnings would not appear.
    const std::string folder = harness::Stage("script-check", false);
    harness::WriteFile(folder + "present.txt", "here");
    CreateDirectoryA((folder + "payload").c_str(), nullptr);
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> problems;  // each after "<file>"
        // The empty default lets a case without warnings leave the field out.
        std::vector<std::string> warnings = {};  // after the problems, each after "<file>"
    };
    // Lines and columns count from 1, and a column points at the name of the element or attribute
    // at fault, not at the bracket before it. In "  <mkdir path=\"a\" mode=\"755\"/>" the element
    // name starts at column 4 and mode at column 19, hence (3,19). An attribute on a continuation
    // line is reported on that line, as with (6,9). A message about the script as a whole has no
    // position and follows the file name directly. The columns depend on the exact spaces in the
    // bodies, so reindenting a body shifts them.
    const Case cases[] = {
        {"several.xml",
         "<script product=\"Broken\">\n"
         "  <frobnicate path=\"a\"/>\n"
         "  <mkdir path=\"a\" mode=\"755\"/>\n"
         "  <copy from=\"present.txt\"/>\n"
         "  <copy from=\"present.txt\"\n"
         "        to=\"{nowhere}\\b\"/>\n"
         "  <delete path=\"*.txt\" path=\"b\"/>\n"
         "  <regset key=\"HKCR\\.corv\" value=\"{bad}\"/>\n"
         "  <regdelete key=\"HKLM\\SOFTWARE\"/>\n"
         "  <delete path=\"{windows}\"/>\n"
         "  <copy from=\"present.txt\" to=\"b\"><mkdir path=\"c\"/></copy>\n"
         "  some words\n"
         "</script>\n",
         {"(2,4): <frobnicate> is not a step the engine knows",
          "(3,19): <mkdir> has no attribute 'mode'",
          "(4,4): <copy> needs the attribute 'to'",
          "(6,9): {nowhere} is not a named place; the named places are " + kPlaces + " (To: {nowhere}\\b)",
          "(7,11): the path holds '*', which no file name can (Path: *.txt)",
          "(7,24): the attribute 'path' is given twice",
          "(8,11): a key must start with HKLM\\ or HKCU\\ (Key: HKCR\\.corv)",
          "(8,28): {bad} is not a named place; the named places are " + kPlaces + " (Value: {bad})",
          "(9,14): the engine does not remove a top-level key such as HKLM\\SOFTWARE (Key: HKLM\\SOFTWARE)",
          "(10,11): the engine does not delete a drive, a share or a system folder (Path: C:\\windows)",
          "(11,36): a step holds no elements, and this one lies inside <copy>",
          "(12,3): the script holds text outside any attribute: 'some words'"},
         {kNoManifest}},
        {"sources.xml",
         "<script product=\"Sources\" installdir=\"{temp}\\ky-check-install\">\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\a.txt\"/>\n"
         "  <copy from=\"payload\" to=\"{installdir}\\payload\"/>\n"
         "  <copy from=\"absent.txt\" to=\"{installdir}\\b.txt\"/>\n"
         "  <copy from=\"payload\\gone\\deep.dat\" to=\"{installdir}\\c.dat\"/>\n"
         "  <copy from=\"{installdir}\\kept.txt\" to=\"{installdir}\\copy.txt\"/>\n"
         "  <copy from=\"absent.txt\" to=\"C:\\elsewhere\"/>\n"
         "</script>\n",
         {"(4,9): <copy> names a source that is not there (From: " + folder + "absent.txt)",
          "(5,9): <copy> names a source that is not there (From: " + folder + "payload\\gone\\deep.dat)",
          "(7,9): <copy> names a source that is not there (From: " + folder + "absent.txt)",
          "(7,27): a path must be relative to the script's folder or start with a named place such as "
          "{installdir} (To: C:\\elsewhere)"},
         {kNoManifest}},
        {"root.xml",
         "<install product=\"\" installdir=\"C:\\abs\">\n"
         "  <mkdir/>\n"
         "</install>\n",
         {"(1,2): the root element must be <script>",
          "(1,10): the product name is empty",
          "(1,21): a path must be relative to the script's folder or start with a named place such as "
          "{installdir} (Install folder: C:\\abs)",
          "(2,4): <mkdir> needs the attribute 'path'"}},
        // The reader cannot go on after malformed XML: what came before it
        // is reported, nothing after it.
        {"malformed.xml",
         "<script product=\"Malformed\">\n"
         "  <mkdir path=\"?\"/>\n"
         "  <copy from=\"present.txt\" to=\"b\">\n"
         "  <frobnicate/>\n"
         "</script>\n",
         {"(2,10): the path holds '?', which no file name can (Path: ?)",
          "(4,4): a step holds no elements, and this one lies inside <copy>",
          "(5,10): the script is not well-formed XML: an end tag does not match its start tag "
          "(XML reader error 0xC00CEE3B)"},
         {kNoManifest}},
        // Text is placed at its first visible character; text that starts
        // right after a tag and runs on has no known column.
        {"text.xml",
         "<script product=\"Text\">\n"
         "  loose words<mkdir path=\"a\"/>\n"
         "  <mkdir path=\"b\"/>tail\n"
         "  end\n"
         "</script>\n",
         {"(2,3): the script holds text outside any attribute: 'loose words'",
          "(3): the script holds text outside any attribute: 'tail   end'"}},
        {"unclosed.xml", "<script product=\"Open\">\n  <mkdir path=\"a\"/>\n",
         {": the script ends before its closing </script>"}},
        {"no-product.xml", "<script>\n</script>\n", {"(1,2): <script> needs the attribute 'product'"}},
        // Devices and climbing out of a place: every spelling is refused
        // where it is written.
        {"devices.xml",
         "<script product=\"Devices\" installdir=\"{temp}\\ky-check-devices\">\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\NUL\"/>\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\aux.txt\"/>\n"
         "  <mkdir path=\"{installdir}\\Com1. \"/>\n"
         "  <delete path=\"{installdir}\\..\\..\\victim\"/>\n"
         "  <copy from=\"con\" to=\"{installdir}\\readme.txt\"/>\n"
         "</script>\n",
         {"(2,28): 'NUL' names a device of the system, not a file (in any folder, with any extension) "
          "(To: {installdir}\\NUL)",
          "(3,28): 'aux.txt' names a device of the system, not a file (in any folder, with any extension) "
          "(To: {installdir}\\aux.txt)",
          "(4,10): 'Com1. ' names a device of the system, not a file (in any folder, with any extension) "
          "(Path: {installdir}\\Com1. )",
          "(5,11): a path that starts with a named place cannot climb out of it with '..' "
          "(Path: {installdir}\\..\\..\\victim)",
          "(6,9): 'con' names a device of the system, not a file (in any folder, with any extension) "
          "(From: con)"}},
        // A byte order mark and nothing else reads as an empty file.
        {"mark-only.xml", "\xEF\xBB\xBF",
         {": the script is not well-formed XML: the script ends unexpectedly (XML reader error 0xC00CEE01)"}},
        {"empty.xml", "",
         {": the script is not well-formed XML: the script ends unexpectedly (XML reader error 0xC00CEE01)"}},
    };
    for (const Case& c : cases) {
        std::string file = folder + c.name;
        harness::WriteFile(file, c.body);
        CheckRun run = RunChecker(Quoted(file));
        // Holds for the cases with a warning as well: once there is a problem, the code is 1 and
        // not the 2 of warnings alone.
        EXPECT_EQ(1u, run.exitCode) << c.name;
        // Rebuilds the whole output for one script: the problems, then the manifest warning, which
        // has no position, then the summary line.
        std::vector<std::string> expected;
        for (const std::string& p : c.problems)
            expected.push_back(file + p);
        for (const std::string& w : c.warnings)
            expected.push_back(file + w);
        // The summary uses the singular for a count of one and leaves warnings out when there are
        // none. For several.xml, with 12 problems and one warning, it reads ": 12 problems, 1
        // warning".
        expected.push_back(file + ": " + std::to_string(c.problems.size()) +
                           (c.problems.size() == 1 ? " problem" : " problems") +
                           (c.warnings.empty() ? "" : ", " + std::to_string(c.warnings.size()) +
                                                          (c.warnings.size() == 1 ? " warning" : " warnings")));
        EXPECT_EQ(Joined(expected), Joined(run.lines)) << c.name;
    }
}

// One broken script among good ones fails the whole run; the good ones
// still say they pass.
TEST_F(ScriptCheck, OneBrokenScriptFailsTheRun)
{
    const std::string folder = harness::Stage("script-check-mixed", false);
    harness::WriteFile(folder + "good.xml", "<script product=\"Good\">\n  <mkdir path=\"made\"/>\n</script>\n");
    harness::WriteFile(folder + "bad.xml", "<script product=\"Bad\">\n  <mkdir/>\n</script>\n");
    // The good script comes first and the bad one last, and the output must follow that order. The
    // good one gets a single line, the bad one its problem and then its count.
    CheckRun run = RunChecker(Quoted(folder + "good.xml") + " " + Quoted(folder + "bad.xml"));
    EXPECT_EQ(1u, run.exitCode);
    EXPECT_EQ(folder + "good.xml: no problems\n" + folder + "bad.xml(2,4): <mkdir> needs the attribute 'path'\n" +
                  folder + "bad.xml: 1 problem\n",
              Joined(run.lines));
}

// No script, an unknown option, --verify with more: a usage error (3),
// nothing checked. A script that cannot be opened is a problem of that
// script (1).
TEST_F(ScriptCheck, CommandLineErrors)
{
    const std::string script = Quoted(harness::DistDir() + "Install.xml");
    const std::string dist = harness::DistDir();
    // In turn: no argument at all, --plan without a script, two unknown options before a valid
    // script, --verify without a folder, and --verify with a folder and a script after it. The
    // folder loses its trailing backslash so that its closing quote is read as one.
    const std::string cases[] = {"", "--plan", "--fast " + script, "-x " + script, "--verify",
                                 "--verify " + Quoted(dist.substr(0, dist.size() - 1)) + " " + script};
    for (const std::string& args : cases) {
        CheckRun run = RunChecker(args);
        EXPECT_EQ(3u, run.exitCode) << "'" << args << "'";
        // Install.xml has no problems, so if the checker had gone on to check it in spite of the
        // bad command line, this phrase would be in the output.
        EXPECT_EQ(std::string::npos, Joined(run.lines).find("no problems")) << "'" << args << "'";
    }
    // The command line itself is well formed here, which is why the code is 1 and not 3.
    CheckRun missing = RunChecker(Quoted(harness::DistDir() + "not-there.xml"));
    EXPECT_EQ(1u, missing.exitCode);
}

// The install script's plan, every place resolved for this machine: the
// sources in the distribution, the targets in its install folder.
TEST_F(ScriptCheck, PlanResolvesPlaces)
{
    const std::string dist = harness::DistDir();
    // Worked out in the test's own process, apart from the checker, so the comparison shows that
    // both find the same Program Files folder.
    const std::string install = ProgramFiles() + "\\Corvalene";
    // Equal only when the system gave no Program Files folder. The test stops here then, rather
    // than failing on every line of the plan.
    ASSERT_NE("\\Corvalene", install);
    CheckRun run = RunChecker("--plan " + Quoted(dist + "Install.xml"));
    EXPECT_EQ(0u, run.exitCode);
    // The line numbers in the plan are those of the steps in Install.xml, so adding or removing a
    // line there shifts the numbers expected from here on.
    std::vector<std::string> expected = {
        dist + "Install.xml: no problems",
        dist + "Install.xml: what a run would do on this machine",
        "  product: Corvalene",
        "  install folder: " + install,
        "  line 10: create the folder " + install,
    };
    const char* copies[][2] = {{"product\\Corvalene.exe", "Corvalene.exe"}, {"product\\readme.txt", "readme.txt"},
                               {"product\\lessons.dat", "lessons.dat"}, {"product\\words.txt", "words.txt"}};
    // The four product files stand on consecutive lines, 13 to 16, and the order of the table must
    // match the order in the script.
    int line = 13;
    for (const auto& copy : copies)
        expected.push_back("  line " + std::to_string(line++) + ": copy " + dist + copy[0] + " to " + install +
                           "\\" + copy[1]);
    const char* setupFiles[] = {"KyInstall.exe", "Worklane.dll", "Sweepkit.dll", "setup.bmp",
                                "image\\tipdia.bmp", "license.txt", "UnInstall.xml"};
    line = 19;
    for (const char* f : setupFiles)
        expected.push_back("  line " + std::to_string(line++) + ": copy " + dist + f + " to " + install + "\\" + f);
    expected.push_back("  line 28: create the shortcut " + CommonPrograms() + "\\Corvalene.lnk to " + install +
                       "\\Corvalene.exe, working in " + install + ", icon " + install + "\\Corvalene.exe");
    // Text values appear in single quotes and numbers as "the number". The uninstall strings carry
    // double quotes of their own around the program's path, inside the single ones. EstimatedSize
    // has no value yet in a plan, so the plan describes it instead.
    const std::string entries[][2] = {
        {"DisplayName", "'Corvalene'"}, {"DisplayVersion", "'1.0.0'"}, {"Publisher", "'Tamboril Software'"},
        {"DisplayIcon", "'" + install + "\\Corvalene.exe'"}, {"InstallLocation", "'" + install + "'"},
        {"UninstallString", "'\"" + install + "\\KyInstall.exe\"'"},
        {"QuietUninstallString", "'\"" + install + "\\KyInstall.exe\" /quiet /uninstall'"},
        {"NoModify", "the number 1"}, {"NoRepair", "the number 1"},
        {"EstimatedSize", "the size of the install folder in KiB, when the step runs"},
        {"InstallDate", "'" + Today() + "'"}};
    line = 33;
    for (const auto& entry : entries)
        expected.push_back("  line " + std::to_string(line++) +
                           ": set HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Corvalene, value '" +
                           entry[0] + "', to " + entry[1]);
    expected.push_back("  line 45: set HKLM\\SOFTWARE\\tamboril, value 'Version', to '1.0.0'");
    expected.push_back("  line 46: set HKLM\\SOFTWARE\\tamboril, value 'SetupPath', to '" + install + "'");
    EXPECT_EQ(Joined(expected), Joined(run.lines));
}

// A script that names no install folder takes the one an install recorded;
// with none recorded it is still checked, and its plan says so.
TEST_F(ScriptCheck, PlanTakesTheRecordedInstallFolder)
{
    const std::string dist = harness::DistDir();
    const std::string script = Quoted(dist + "UnInstall.xml");

    // Must come before the run: the checker is a separate process and finds the recorded folder
    // only in the registry. The folder need not exist, as a plan only prints what would be done.
    harness::SetProductValues("1.0.0", "C:\\Recorded\\Corvalene");
    CheckRun recorded = RunChecker("--plan " + script);
    EXPECT_EQ(0u, recorded.exitCode);
    ASSERT_GE(recorded.lines.size(), 6u) << Joined(recorded.lines);
    // Indexes 0 to 2 hold the check result, the plan's heading and the product, as in
    // PlanResolvesPlaces; the steps begin at index 4.
    EXPECT_EQ("  install folder: C:\\Recorded\\Corvalene", recorded.lines[3]);
    EXPECT_EQ("  line 12: delete " + CommonPrograms() + "\\Corvalene.lnk, with all it holds if it is a folder",
              recorded.lines[4]);
    EXPECT_EQ("  line 14: delete C:\\Recorded\\Corvalene\\Corvalene.exe, with all it holds if it is a folder",
              recorded.lines[6]);
    // Looks at the last line rather than a fixed index, so steps added in the middle of the script
    // do not move it.
    EXPECT_EQ("  line 22: remove the key HKLM\\SOFTWARE\\tamboril with all it holds", recorded.lines.back());

    // Takes the record away between the two runs, so the second differs from the first in nothing
    // but the missing install folder.
    harness::RegDeleteKeyTree(HKEY_LOCAL_MACHINE, harness::kProductKey);
    CheckRun unknown = RunChecker("--plan " + script);
    // An unknown install folder is neither a problem nor a warning, so the code stays 0.
    EXPECT_EQ(0u, unknown.exitCode);
    ASSERT_GE(unknown.lines.size(), 6u) << Joined(unknown.lines);
    // Finding the text at position 0 makes this a test of how the line begins; whatever follows on
    // the line is not compared.
    EXPECT_EQ(0u, unknown.lines[3].find("  install folder: shown as {installdir}, since the install folder is "
                                        "not known")) << unknown.lines[3];
    // With no folder to put in, the place name itself stays in the path.
    EXPECT_EQ("  line 14: delete {installdir}\\Corvalene.exe, with all it holds if it is a folder", unknown.lines[6]);
}

// What the reader accepts but most likely hurts: each script in a folder
// of its own, beside an Install.xml that names the install folder (an
// uninstall script names none) and, unless said otherwise, a manifest.
TEST_F(ScriptCheck, WarningsOnATableOfScripts)
{
    const std::string pf = ProgramFiles();
    struct Case {
        const char* what;
        const char* name;
        std::string steps;
        bool manifest;
        DWORD exitCode;
        std::vector<std::string> lines;  // each after "<file>"
    };
    const Case cases[] = {
        {"the install folder itself", "UnInstall.xml", "  <delete path=\"{installdir}\"/>\n", true, 2,
         {"(2): warning: <delete> removes the install folder itself, with whatever the user keeps there; delete the "
          "product's own files and folders by name (Path: " + pf + "\\Vendor\\Corvalene)",
          ": no problems, 1 warning"}},
        {"the vendor's folder above it", "UnInstall.xml",
         "  <delete path=\"{installdir}\\readme.txt\"/>\n  <delete path=\"{programfiles}\\Vendor\"/>\n", true, 2,
         {"(3): warning: <delete> removes a folder that holds the install folder, and every other program and file "
          "in it (Path: " + pf + "\\Vendor) (Install folder: " + pf + "\\Vendor\\Corvalene)",
          ": no problems, 1 warning"}},
        {"Program Files itself is refused, not warned about", "UnInstall.xml",
         "  <delete path=\"{programfiles}\"/>\n", true, 1,
         {"(2,11): the engine does not delete a drive, a share or a system folder (Path: " + pf + ")",
          ": 1 problem"}},
        {"a file copied onto folders", "repair.xml",
         "  <mkdir path=\"{installdir}\\data\"/>\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\"/>\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\data\"/>\n"
         "  <copy from=\"present.txt\" to=\"payload\"/>\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\lessons\"/>\n"
         "  <copy from=\"payload\" to=\"{installdir}\\lessons\\payload\"/>\n"
         "  <copy from=\"present.txt\" to=\"{installdir}\\present.txt\"/>\n"
         "  <copy from=\"payload\" to=\"{installdir}\\payload\"/>\n",
         true, 2,
         {"(3): warning: <copy> of a file names a folder as its target; 'to' is the full name of the copy, as in "
          "{installdir}\\readme.txt (From: DIR\\present.txt) (To: " + pf + "\\Vendor\\Corvalene)",
          "(4): warning: <copy> of a file names a folder as its target; 'to' is the full name of the copy, as in "
          "{installdir}\\readme.txt (From: DIR\\present.txt) (To: " + pf + "\\Vendor\\Corvalene\\data)",
          "(5): warning: <copy> of a file names a folder as its target; 'to' is the full name of the copy, as in "
          "{installdir}\\readme.txt (From: DIR\\present.txt) (To: DIR\\payload)",
          "(6): warning: <copy> of a file names a folder as its target; 'to' is the full name of the copy, as in "
          "{installdir}\\readme.txt (From: DIR\\present.txt) (To: " + pf + "\\Vendor\\Corvalene\\lessons)",
          ": no problems, 4 warnings"}},
        {"no manifest beside the copies", "repair.xml",
         "  <copy from=\"present.txt\" to=\"{installdir}\\present.txt\"/>\n", false, 2,
         {": warning: the script's folder has no Setup.manifest, so a run copies its files without telling a "
          "damaged medium (the distribution's build writes it)",
          ": no problems, 1 warning"}},
        {"no manifest, but nothing copied from the folder", "UnInstall.xml",
         "  <delete path=\"{installdir}\\present.txt\"/>\n", false, 0, {": no problems"}},
        {"a problem and a warning", "UnInstall.xml", "  <delete path=\"{installdir}\"/>\n  <mkdir/>\n", true, 1,
         {"(2): warning: <delete> removes the install folder itself, with whatever the user keeps there; delete the "
          "product's own files and folders by name (Path: " + pf + "\\Vendor\\Corvalene)",
          "(3,4): <mkdir> needs the attribute 'path'", ": 1 problem, 1 warning"}},
    };
    // Numbers the folders so that a manifest written for one case does not lie beside the script
    // of the next.
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = harness::Stage("script-warn-" + std::to_string(n++), false);
        // Without the backslash, because the expected texts write their own after DIR, as in
        // DIR\\payload.
        std::string dir = folder.substr(0, folder.size() - 1);
        harness::WriteFile(folder + "present.txt", "here");
        CreateDirectoryA((folder + "payload").c_str(), nullptr);
        // The scripts under test name no install folder, so the one expected in the messages,
        // Vendor\\Corvalene under Program Files, comes from this script.
        harness::WriteFile(folder + "Install.xml",
                           "<script product=\"Corvalene\" installdir=\"{programfiles}\\Vendor\\Corvalene\">\n"
                           "  <mkdir path=\"{installdir}\"/>\n</script>\n");
        // A manifest with nothing but a remark is enough here: the warning is about the file being
        // absent, not about what it lists.
        if (c.manifest)
            harness::WriteFile(folder + "Setup.manifest", "# nothing listed\n");
        std::string file = folder + c.name;
        harness::WriteFile(file, "<script product=\"Corvalene\">\n" + c.steps + "</script>\n");
        harness::SetProductValues(nullptr, nullptr);
        CheckRun run = RunChecker(Quoted(file));
        EXPECT_EQ(c.exitCode, run.exitCode) << c.what;
        std::vector<std::string> expected;
        // A copy of the line, not a reference, since DIR is replaced in it while the table is
        // const.
        for (std::string line : c.lines) {
            for (size_t at = line.find("DIR"); at != std::string::npos; at = line.find("DIR"))
                line.replace(at, 3, dir);
            expected.push_back(file + line);
        }
        EXPECT_EQ(Joined(expected), Joined(run.lines)) << c.what;
    }
}

// A staged distribution against the manifest its build wrote: whole, then
// with one byte changed, a file removed and one added; and a folder
// without a manifest.
TEST_F(ScriptCheck, VerifyNamesWhatDiffers)
{
    // A staged copy, because the test goes on to damage the files, and other tests read the
    // distribution itself.
    const std::string dist = harness::Stage("script-verify");
    const std::string folder = dist.substr(0, dist.size() - 1);
    // The untouched copy has to pass first; otherwise the differences found later could not be put
    // down to the changes made below.
    CheckRun whole = RunChecker("--verify " + Quoted(folder));
    EXPECT_EQ(0u, whole.exitCode) << Joined(whole.lines);
    EXPECT_EQ(folder + ": every file matches the manifest\n", Joined(whole.lines));

    std::string readme = harness::ReadFile(dist + "product\\readme.txt");
    // An empty file would have no byte to change in the middle.
    ASSERT_FALSE(readme.empty());
    // Flips one bit and leaves the size as it was, so only a comparison of the content can notice
    // it.
    readme[readme.size() / 2] ^= 1;
    harness::WriteFile(dist + "product\\readme.txt", readme);
    DeleteFileA((dist + "product\\words.txt").c_str());
    harness::WriteFile(dist + "extra.txt", "not shipped");
    CheckRun damaged = RunChecker("--verify " + Quoted(folder));
    EXPECT_EQ(1u, damaged.exitCode);
    // The differences come in the order of their paths and not by kind, with extra.txt ahead of
    // the two under product. The last line counts all three, the added file included.
    EXPECT_EQ(folder + ": extra.txt: not in the manifest\n" + folder +
                  ": product\\readme.txt: differs from the manifest (its size or content)\n" + folder +
                  ": product\\words.txt: listed in the manifest but missing\n" + folder +
                  ": 3 files do not match the manifest; the medium is damaged\n",
              Joined(damaged.lines));

    const std::string bare = harness::Stage("script-verify-bare", false);
    CheckRun none = RunChecker("--verify " + Quoted(bare.substr(0, bare.size() - 1)));
    // For --verify a missing manifest is a failure, while checking a script that copies files from
    // such a folder only gives a warning and code 2.
    EXPECT_EQ(1u, none.exitCode);
    EXPECT_EQ(bare.substr(0, bare.size() - 1) + ": no Setup.manifest in this folder, nothing to verify against\n",
              Joined(none.lines));
}

}  // namespace
