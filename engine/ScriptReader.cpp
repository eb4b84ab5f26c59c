#include "engine/Script.h"
#include "engine/ProductKey.h"
#include "support/LanguageRules.h"

#include <cstring>
#include <shlwapi.h>
#include <xmllite.h>

namespace worklane {

namespace {

// MinGW ships xmllite.h but no import library, so the reader comes from
// the system folder's xmllite.dll by hand; the full path keeps a copy lying
// beside the front end out.
class XmlLite {
public:
    // The 16 bytes held back leave room for the 12 characters of \xmllite.dll and the terminating
    // null. A failure is kept only as a null m_module, which CreateReader turns into an error.
    XmlLite()
    {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
        if (n > 0 && n < MAX_PATH - 16) {
            lstrcatA(path, "\\xmllite.dll");
            m_module = LoadLibraryA(path);
        }
    }
    // An IXmlReader runs code from this module, so it has to be released before the module is
    // freed. ReadScript gets that order by declaring its XmlLite ahead of the reader, since locals
    // are destroyed in reverse.
    ~XmlLite()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    XmlLite(const XmlLite&) = delete;
    XmlLite& operator=(const XmlLite&) = delete;

    // When the module did not load, the reason is taken from the thread's last error, so no other
    // system call should come between the constructor and this one. The reader handed out is the
    // caller's to release.
    HRESULT CreateReader(IXmlReader** reader) const
    {
        if (!m_module)
            return HRESULT_FROM_WIN32(GetLastError());
        using CreateFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
        auto create = reinterpret_cast<CreateFn>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "CreateXmlReader")));
        if (!create)
            return HRESULT_FROM_WIN32(GetLastError());
        return create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader), nullptr);
    }

private:
    HMODULE m_module = nullptr;
};

// Owns one COM reference and releases it when the scope ends. Copying is off because two owners
// would release the same reference twice.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ~ComRef()
    {
        if (m_p)
            m_p->Release();
    }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    // For a creation function to fill while nothing is held yet; a pointer stored over an earlier
    // one would leave that one unreleased.
    T** Out() { return &m_p; }
    T* operator->() const { return m_p; }
    // Borrowed: no reference is added, so the pointer must not be used after this object is gone.
    T* Get() const { return m_p; }

private:
    T* m_p = nullptr;
};

// The reader hands out UTF-16; the engine works in the ANSI code page like
// the rest of the product. Text that code page cannot hold is refused
// rather than changed into a different path.
bool Narrow(const WCHAR* text, std::string& out)
{
    BOOL lossy = FALSE;
    // Length -1 makes the count include the terminating null, so empty text gives n = 1 and the
    // string is cut back to n - 1 at the end. WC_NO_BEST_FIT_CHARS makes a character that has only
    // a lookalike in the code page count as lossy. out is left as it was when the text is refused.
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return false;
    out.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return true;
}

bool IsXmlSpace(WCHAR c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Empty text counts as white space too.
bool IsXmlSpace(const WCHAR* text)
{
    for (; *text; ++text) {
        if (!IsXmlSpace(*text))
            return false;
    }
    return true;
}

// Text for a message: white space around it dropped, "?" when the code
// page cannot show it.
std::string Printable(const WCHAR* text)
{
    while (IsXmlSpace(*text))
        ++text;
    std::wstring trimmed(text);
    while (!trimmed.empty() && IsXmlSpace(trimmed.back()))
        trimmed.pop_back();
    std::string s;
    if (!Narrow(trimmed.c_str(), s))
        s = "?";
    return s;
}

constexpr size_t kMaxAttributes = 11;

struct AttributeRule {
    const WCHAR* name;
    const char* label;
    bool required;
    // An attribute in one of the setup's languages is read only when the
    // setup speaks that language: the others may hold characters this
    // system's code page cannot write, and are not used.
    int language = -1;
};

// An attribute's position in the table is also its index in Attributes, and the Take functions use
// those numbers directly: for regset 0 is key, 1 name, 2 value and 3 type. Reordering or inserting
// an entry means changing them as well.
struct ElementRule {
    const WCHAR* name;
    const char* element;
    Verb verb;
    AttributeRule attributes[kMaxAttributes];
};

// The root goes to TakeRoot and never becomes a Step, so the verb of this entry is not looked at.
const ElementRule kRootRule = {
    L"script", "script", Verb::MakeFolder, {{L"product", "Product", true}, {L"installdir", "Install folder", false}}};

const ElementRule kStepRules[] = {
    {L"mkdir", "mkdir", Verb::MakeFolder, {{L"path", "Path", true}}},
    {L"copy", "copy", Verb::Copy, {{L"from", "From", true}, {L"to", "To", true}}},
    {L"delete", "delete", Verb::Delete, {{L"path", "Path", true}}},
    {L"regset", "regset", Verb::SetValue,
     {{L"key", "Key", true}, {L"name", "Name", false}, {L"value", "Value", true}, {L"type", "Type", false}}},
    {L"regdelete", "regdelete", Verb::DeleteKey, {{L"key", "Key", true}}},
    {L"shortcut", "shortcut", Verb::Shortcut,
     {{L"path", "Path", true}, {L"target", "Target", true}, {L"arguments", "Arguments", false},
      {L"workdir", "Working folder", false}, {L"icon", "Icon", false}, {L"description", "Description", false},
      // the description in the setup's other languages, in the order of Language
      {L"description-de", "Description", false, static_cast<int>(Language::German)},
      {L"description-fr", "Description", false, static_cast<int>(Language::French)},
      {L"description-es", "Description", false, static_cast<int>(Language::Spanish)},
      {L"description-it", "Description", false, static_cast<int>(Language::Italian)},
      {L"description-ru", "Description", false, static_cast<int>(Language::Russian)}}},
};

// What the shell's link object holds at most (its ANSI interface).
constexpr size_t kMaxLinkArguments = 1023;
constexpr size_t kMaxLinkDescription = MAX_PATH - 1;


// Where a node starts in the script's text.
struct Position {
    UINT line = 0;
    UINT column = 0;
};

// Gives the place of whatever the reader stands on, an attribute as well as an element, so it has
// to be called before the reader moves on.
Position Here(IXmlReader* reader)
{
    Position at;
    reader->GetLineNumber(&at.line);
    reader->GetLinePosition(&at.column);
    return at;
}

// Wine's reader places a text node where it ends, at the '<' after it;
// a problem in the text is shown where its first visible character
// stands. When the text begins on the line of the tag before it, that
// column is not known (0).
Position TextStart(Position end, const WCHAR* text)
{
    size_t first = 0;
    while (text[first] && IsXmlSpace(text[first]))
        ++first;
    size_t length = first + lstrlenW(text + first);
    UINT breaks = 0;
    for (size_t i = first; i < length; ++i) {
        if (text[i] == L'\n')
            ++breaks;
    }
    Position at;
    at.line = end.line > breaks ? end.line - breaks : 1;
    if (breaks == 0) {
        at.column = end.column > length - first ? end.column - static_cast<UINT>(length - first) : 0;
        return at;
    }
    // With a break after the first visible character, the column of the end says nothing about the
    // start, so it is counted from the last break in front. For a line break and two spaces before
    // the text, first is 3, the break is found at i = 1 and the column is 3 - 1 + 1 = 3.
    for (size_t i = first; i > 0; --i) {
        if (text[i - 1] == L'\n') {
            at.column = static_cast<UINT>(first - i + 1);
            break;
        }
    }
    return at;
}

// present: given and taken; given: written in the script at all.
struct Attributes {
    bool present[kMaxAttributes] = {};
    bool given[kMaxAttributes] = {};
    std::string value[kMaxAttributes];
    Position at[kMaxAttributes];
};

// Where an earlier install recorded its folder, for scripts that do not
// name one (repair, uninstall).
bool RecordedInstallDir(std::string& out, std::string& problem)
{
    // Ends inside an open parenthesis; each failure below adds its own reason and closes it.
    const std::string unknown = std::string("the install folder is not known: the script sets no installdir and "
                                            "HKLM\\") + kProductKey + " holds no usable SetupPath (";
    HKEY key;
    LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key);
    if (e != ERROR_SUCCESS) {
        problem = unknown + SystemReason(static_cast<DWORD>(e)) + ")";
        return false;
    }
    char buf[MAX_PATH];
    // One byte is held back because a registry string may be stored without its terminating null;
    // buf[size] = 0 then stays inside the buffer. A value of more than 259 bytes makes the query
    // fail and is reported with the system's reason.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    e = RegQueryValueExA(key, "SetupPath", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    if (e != ERROR_SUCCESS) {
        problem = unknown + SystemReason(static_cast<DWORD>(e)) + ")";
        return false;
    }
    if (type != REG_SZ) {
        problem = unknown + "the value is not a string)";
        return false;
    }
    buf[size] = 0;
    std::string reason;
    // The stored text could be a relative path, whose meaning would change with the current
    // folder; AbsoluteFolder refuses that and folds the rest to a full path.
    if (!AbsoluteFolder(buf, out, reason)) {
        problem = unknown + reason + ")";
        return false;
    }
    return true;
}

// Walks the script's nodes and checks each one against the rules above.
// Every check that fails goes through Report, which says whether reading
// goes on: a run stops at the first problem, a check collects them all.
// Each caller that goes on skips only what the problem makes meaningless
// (a step whose attributes are missing is not resolved, a step that failed
// is not kept), so that one mistake is reported once.
class Reader {
public:
    Reader(Script& script, const ReadOptions& options, std::vector<ScriptProblem>& problems)
        : m_script(script), m_options(options), m_problems(problems)
    {
    }

    void Read(IXmlReader* reader, ULONGLONG byteCount);

private:
    // Stores the problem and returns everyProblem, so a caller that returns false on a false
    // Report stops a run at once. Without a label the failure gets no detail, only its step and
    // reason.
    bool Report(const std::string& step, Position at, const std::string& reason, const char* label = nullptr,
                const std::string& value = std::string())
    {
        ScriptProblem problem;
        problem.line = at.line;
        problem.column = at.column;
        problem.failure.step = step;
        if (label)
            problem.failure.details.emplace_back(label, value);
        problem.failure.reason = reason;
        m_problems.push_back(problem);
        return m_options.everyProblem;
    }
    bool Element(IXmlReader* reader);
    bool TakeAttributes(IXmlReader* reader, const ElementRule& rule, const std::string& step, Position element,
                        Attributes& out, bool& complete);
    bool TakeRoot(const std::string& step, const Attributes& attributes);
    bool TakeStep(const ElementRule& rule, Position element, const Attributes& attributes);
    bool Resolve(const std::string& step, const Attributes& attributes, size_t index, const char* label,
                 std::string& out, bool& resolved);
    bool TakeKey(const std::string& step, const Attributes& attributes, RegKey& out, bool& parsed);
    bool SourceThere(const std::string& from) const;
    bool TakeValue(const std::string& step, const Attributes& attributes, Step& out, bool& good);
    bool TakeShortcut(const std::string& step, const Attributes& attributes, Step& out, bool& good);
    bool Expand(const std::string& step, const Attributes& attributes, size_t index, const char* label,
                size_t limit, std::string& out, bool& good);

    // Script, options and problems are held by reference and must outlive the Reader; the one in
    // ReadScript is a local, which ensures it.
    Script& m_script;
    const ReadOptions& m_options;
    std::vector<ScriptProblem>& m_problems;
    // Elements open around the current node: 0 outside the root, 1 directly in it, 2 or more
    // inside a step.
    int m_depth = 0;
    bool m_rootSeen = false;
    // The element last met directly under the root. It is read only at depth 2 or more, where it
    // is the enclosing step.
    std::string m_openStep;
};

void Reader::Read(IXmlReader* reader, ULONGLONG byteCount)
{
    // Wine's reader can report the same white space over and over at the
    // end of a document whose root is never closed; every real node uses
    // up at least one byte of the file, so more nodes than bytes means it
    // is stuck there. After malformed XML the reader cannot go on at all.
    ULONGLONG nodes = 0;
    for (;;) {
        XmlNodeType type = XmlNodeType_None;
        HRESULT hr = reader->Read(&type);
        // S_FALSE is the reader's normal end of input, not a failure.
        if (hr == S_FALSE)
            break;
        if (FAILED(hr) || ++nodes > byteCount + 1) {
            Position at = Here(reader);
            std::string where = "reading the script";
            if (at.line)
                where += " at line " + std::to_string(at.line) + ", column " + std::to_string(at.column);
            // Windows' reader reports the same end of input as an error.
            const HRESULT inputEnd = static_cast<HRESULT>(0xC00CEE01);
            // Once the root has been seen, running out of input means it was left open, and the
            // plain message says so; before that the reader's own reason is given. What Report
            // returns is ignored, since no further node can be read either way.
            if (FAILED(hr) && !(hr == inputEnd && m_rootSeen))
                Report(where, at, "the script is not well-formed XML: " + HResultReason(hr));
            else
                Report(where, Position(), "the script ends before its closing </script>");
            return;
        }
        switch (type) {
        case XmlNodeType_Element:
            if (!Element(reader))
                return;
            break;
        case XmlNodeType_EndElement:
            --m_depth;
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA: {
            const WCHAR* text = L"";
            reader->GetValue(&text, nullptr);
            // White space between elements is only layout and passes.
            if (!IsXmlSpace(text)) {
                Position end = Here(reader);
                std::string step = m_depth > 1 ? StepName(m_openStep.c_str(), end.line)
                                               : "text at line " + std::to_string(end.line);
                if (!Report(step, TextStart(end, text),
                            "the script holds text outside any attribute: '" + Printable(text) + "'"))
                    return;
            }
            break;
        }
        default:
            break;
        }
    }
    // The reader came to its end without an error, so these tests catch what it let pass: no root
    // at all, or a root still open, which leaves m_depth above 0.
    if (!m_rootSeen)
        Report("reading the script", Position(), "the script holds no <script> element");
    else if (m_depth > 0)
        Report("reading the script", Position(), "the script ends before its closing </script>");
}

bool Reader::Element(IXmlReader* reader)
{
    const WCHAR* name = L"";
    reader->GetQualifiedName(&name, nullptr);
    Position at = Here(reader);
    // Asked while the reader still stands on the element, because TakeAttributes moves it onto the
    // attributes.
    bool empty = reader->IsEmptyElement() != FALSE;
    std::string shown = Printable(name);

    if (m_depth == 0) {
        // A misnamed root is still read as the root, so that its steps are
        // checked too.
        std::string step = StepName(shown.c_str(), at.line);
        if (m_rootSeen) {
            // In a check the depth is still counted for a second root, so the steps inside it are
            // looked at too; its attributes are not.
            if (!Report(step, at, "a script has one root element, <script>"))
                return false;
        } else {
            if (lstrcmpW(name, kRootRule.name) != 0 && !Report(step, at, "the root element must be <script>"))
                return false;
            m_rootSeen = true;
            Attributes attributes;
            bool complete = true;
            // complete is not consulted for the root. TakeRoot tests each attribute itself, so a
            // missing product does not keep the install folder from being settled for the steps.
            if (!TakeAttributes(reader, kRootRule, step, at, attributes, complete) || !TakeRoot(step, attributes))
                return false;
        }
    } else if (m_depth == 1) {
        const ElementRule* rule = nullptr;
        for (const ElementRule& r : kStepRules) {
            if (lstrcmpW(name, r.name) == 0)
                rule = &r;
        }
        if (rule) {
            Attributes attributes;
            bool complete = true;
            if (!TakeAttributes(reader, *rule, StepName(rule->element, at.line), at, attributes, complete))
                return false;
            // An incomplete step stops here: the Take functions read required values without
            // testing present, and an empty one would earn a second complaint.
            if (complete && !TakeStep(*rule, at, attributes))
                return false;
        } else if (!Report(StepName(shown.c_str(), at.line), at, "<" + shown + "> is not a step the engine knows")) {
            return false;
        }
        // Set for an unknown step as well, so that an element or text inside it can be reported
        // with the name of what encloses it.
        m_openStep = shown;
    } else if (!Report(StepName(shown.c_str(), at.line), at,
                       "a step holds no elements, and this one lies inside <" + m_openStep + ">")) {
        return false;
    }
    // An element written as <copy ... /> brings no end node, so counting it would leave the depth
    // one too high for everything after it.
    if (!empty)
        ++m_depth;
    return true;
}

// The element's attributes by its rule; complete is FALSE when one that
// the rule requires is missing or could not be taken.
bool Reader::TakeAttributes(IXmlReader* reader, const ElementRule& rule, const std::string& step, Position element,
                            Attributes& out, bool& complete)
{
    bool goOn = true;
    for (HRESULT hr = reader->MoveToFirstAttribute(); goOn && hr == S_OK; hr = reader->MoveToNextAttribute()) {
        const WCHAR* name = L"";
        const WCHAR* value = L"";
        reader->GetQualifiedName(&name, nullptr);
        reader->GetValue(&value, nullptr);
        Position at = Here(reader);
        size_t index = kMaxAttributes;
        for (size_t i = 0; i < kMaxAttributes && rule.attributes[i].name; ++i) {
            if (lstrcmpW(name, rule.attributes[i].name) == 0)
                index = i;
        }
        if (index == kMaxAttributes) {
            goOn = Report(step, at, "<" + std::string(rule.element) + "> has no attribute '" + Printable(name) + "'");
        } else if (out.given[index]) {
            goOn = Report(step, at, "the attribute '" + Printable(name) + "' is given twice");
        } else if (rule.attributes[index].language >= 0 &&
                   rule.attributes[index].language != static_cast<int>(ProcessLanguageChoice().language)) {
            out.given[index] = true;
        } else if (!Narrow(value, out.value[index])) {
            out.value[index].clear();
            out.given[index] = true;
            complete = false;
            goOn = Report(step, at, "the attribute '" + Printable(name) +
                                        "' holds characters this system's code page cannot write");
        } else {
            out.present[index] = out.given[index] = true;
            out.at[index] = at;
        }
    }
    reader->MoveToElement();
    for (size_t i = 0; goOn && i < kMaxAttributes && rule.attributes[i].name; ++i) {
        if (rule.attributes[i].required && !out.given[i]) {
            complete = false;
            goOn = Report(step, element, "<" + std::string(rule.element) + "> needs the attribute '" +
                                             Printable(rule.attributes[i].name) + "'");
        }
    }
    return goOn;
}

bool Reader::TakeRoot(const std::string& step, const Attributes& attributes)
{
    if (attributes.present[0]) {
        if (attributes.value[0].empty() && !Report(step, attributes.at[0], "the product name is empty"))
            return false;
        m_script.product = attributes.value[0];
    }
    if (attributes.present[1]) {
        // installDir is still empty in this copy, so {installdir} used inside its own definition
        // fails the lookup with the message set here. The copy keeps that message out of the
        // places the steps use.
        Places withoutInstallDir = m_script.places;
        withoutInstallDir.installDirProblem = "the install folder cannot be given relative to itself";
        std::string problem;
        if (!ResolvePath(attributes.value[1], m_script.folder, withoutInstallDir, m_script.places.installDir,
                         problem)) {
            // A later path with {installdir} now gets the folder from the options or, when they
            // name none, fails with installDirProblem.
            m_script.places.installDir = m_options.installDirStandIn;
            m_script.places.installDirProblem = "the install folder is not known: the script's installdir is refused";
            return Report(step, attributes.at[1], problem, "Install folder", attributes.value[1]);
        }
    } else if (attributes.given[1]) {
        m_script.places.installDir = m_options.installDirStandIn;
        m_script.places.installDirProblem = "the install folder is not known: the script's installdir is refused";
    } else if (!RecordedInstallDir(m_script.places.installDir, m_script.places.installDirProblem)) {
        // Nothing is reported here: a script that never uses {installdir} can do without the
        // folder, and one that does meets installDirProblem in LookUpPlace.
        m_script.places.installDir = m_options.installDirStandIn;
    }
    return true;
}

// One attribute as a full path; resolved is cleared when it is refused.
bool Reader::Resolve(const std::string& step, const Attributes& attributes, size_t index, const char* label,
                     std::string& out, bool& resolved)
{
    std::string problem;
    if (ResolvePath(attributes.value[index], m_script.folder, m_script.places, out, problem))
        return true;
    // The flag is only cleared, never set, so it can be passed through several calls and stays
    // true only if all of them succeeded. The caller has to start it at true.
    resolved = false;
    return Report(step, attributes.at[index], problem, label, attributes.value[index]);
}

bool Reader::TakeKey(const std::string& step, const Attributes& attributes, RegKey& out, bool& parsed)
{
    std::string problem;
    // Index 0 is read without testing present, since key is required for both regset and regdelete
    // and Element drops incomplete steps.
    if (ParseRegKey(attributes.value[0], out, problem))
        return true;
    parsed = false;
    return Report(step, attributes.at[0], problem, "Key", attributes.value[0]);
}

// Whether a copy's source is there, as far as the script can know: one
// inside the install folder but not beside the script depends on an
// earlier install and counts as there.
bool Reader::SourceThere(const std::string& from) const
{
    if (GetFileAttributesA(from.c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    // Example: the script is in C:\setup and installs to C:\demo. A missing C:\demo\old.dat counts
    // as there, a missing C:\setup\new.dat does not. If the install folder lies inside the
    // script's folder, the first test decides and the file has to exist.
    return !IsSameOrInside(from, m_script.folder) && IsSameOrInside(from, m_script.places.installDir);
}

// Text that may use named places, within what its consumer can hold;
// good is cleared when it is refused.
bool Reader::Expand(const std::string& step, const Attributes& attributes, size_t index, const char* label,
                    size_t limit, std::string& out, bool& good)
{
    std::string problem;
    if (!ExpandPlaces(attributes.value[index], m_script.places, out, problem)) {
        good = false;
        return Report(step, attributes.at[index], problem, label, attributes.value[index]);
    }
    // Measured after expansion, because a short {name} can grow into a long folder.
    if (out.size() > limit) {
        good = false;
        return Report(step, attributes.at[index],
                      std::string(label) + " holds more than " + std::to_string(limit) + " characters", label,
                      attributes.value[index]);
    }
    return true;
}

// regset's value: a string (the default) or an expandable string, which
// may use named places, or a 32-bit number, taken as written, or
// {installsize}, filled in when the step runs.
bool Reader::TakeValue(const std::string& step, const Attributes& attributes, Step& out, bool& good)
{
    out.hasValueName = attributes.present[1];
    out.valueName = attributes.value[1];
    std::string problem;
    if (attributes.present[3] && !ParseValueType(attributes.value[3], out.valueType, problem)) {
        good = false;
        return Report(step, attributes.at[3], problem, "Type", attributes.value[3]);
    }
    if (out.valueType != REG_DWORD)
        return Expand(step, attributes, 2, "Value", std::string::npos, out.value, good);
    if (lstrcmpiA(attributes.value[2].c_str(), "{installsize}") == 0) {
        if (m_script.places.installDir.empty()) {
            good = false;
            return Report(step, attributes.at[2], m_script.places.installDirProblem, "Value", attributes.value[2]);
        }
        out.installSize = true;
        out.path = m_script.places.installDir;
        out.value = attributes.value[2];
        return true;
    }
    if (!ParseNumber(attributes.value[2], out.number, problem)) {
        good = false;
        return Report(step, attributes.at[2], problem, "Value", attributes.value[2]);
    }
    out.value = attributes.value[2];
    return true;
}

bool Reader::TakeShortcut(const std::string& step, const Attributes& attributes, Step& out, bool& good)
{
    bool path = true;
    if (!Resolve(step, attributes, 0, "Path", out.path, path))
        return false;
    if (path && !IsLinkName(out.path)) {
        path = false;
        if (!Report(step, attributes.at[0], "a shortcut is a file whose name ends in .lnk", "Path", out.path))
            return false;
    }
    good = good && path;
    ShellLink& link = out.link;
    if (!Resolve(step, attributes, 1, "Target", link.target, good))
        return false;
    if (attributes.present[2] &&
        !Expand(step, attributes, 2, "Arguments", kMaxLinkArguments, link.arguments, good))
        return false;
    if (attributes.present[3] && !Resolve(step, attributes, 3, "Working folder", link.workFolder, good))
        return false;
    if (attributes.present[4] && !Resolve(step, attributes, 4, "Icon", link.icon, good))
        return false;
    // The description in the setup's language where the script gives one
    // (only that language's is taken), else the plain one.
    size_t description = 5;
    for (size_t i = 6; i < kMaxAttributes; ++i)
        if (attributes.present[i])
            description = i;
    return !attributes.present[description] ||
           Expand(step, attributes, description, "Description", kMaxLinkDescription, link.description, good);
}

bool Reader::TakeStep(const ElementRule& rule, Position element, const Attributes& attributes)
{
    Step step;
    step.verb = rule.verb;
    step.element = rule.element;
    step.line = element.line;
    std::string name = StepName(rule.element, element.line);
    std::string problem;
    bool good = true;
    switch (rule.verb) {
    case Verb::MakeFolder:
        if (!Resolve(name, attributes, 0, "Path", step.path, good))
            return false;
        break;
    case Verb::Delete:
        if (!Resolve(name, attributes, 0, "Path", step.path, good))
            return false;
        // Judged on the resolved path, with named places and '..' already worked out, so the
        // spelling in the script makes no difference.
        if (good && IsProtectedFolder(step.path, m_script.places)) {
            good = false;
            if (!Report(name, attributes.at[0], "the engine does not delete a drive, a share or a system folder",
                        "Path", step.path))
                return false;
        }
        break;
    case Verb::Copy: {
        // Kept apart from good so that a source that could not be resolved is not also looked for
        // on disk. The destination is checked in either case.
        bool from = true;
        if (!Resolve(name, attributes, 0, "From", step.from, from))
            return false;
        if (from && m_options.missingSources && !SourceThere(step.from) &&
            !Report(name, attributes.at[0], "<copy> names a source that is not there", "From", step.from))
            return false;
        if (!Resolve(name, attributes, 1, "To", step.to, good))
            return false;
        good = good && from;
        break;
    }
    case Verb::SetValue:
        if (!TakeKey(name, attributes, step.key, good))
            return false;
        if (!TakeValue(name, attributes, step, good))
            return false;
        break;
    case Verb::DeleteKey:
        if (!TakeKey(name, attributes, step.key, good))
            return false;
        // depth counts the names below the root: HKLM\SOFTWARE has 1 and is refused,
        // HKLM\SOFTWARE\Demo has 2 and passes.
        if (good && step.key.depth < 2) {
            good = false;
            if (!Report(name, attributes.at[0], "the engine does not remove a top-level key such as HKLM\\SOFTWARE",
                        "Key", attributes.value[0]))
                return false;
        }
        break;
    case Verb::Shortcut:
        if (!TakeShortcut(name, attributes, step, good))
            return false;
        break;
    }
    // Steps are added in the order of the text. A refused one is left out while reading goes on,
    // so the result is true for both.
    if (good)
        m_script.steps.push_back(step);
    return true;
}

const BYTE kUtf8Mark[] = {0xEF, 0xBB, 0xBF};

// Whether the stream's first bytes are the UTF-8 byte order mark; the
// stream is back at its start afterwards.
bool OnlyUtf8Mark(IStream* stream)
{
    BYTE head[sizeof kUtf8Mark] = {};
    ULONG got = 0;
    HRESULT hr = stream->Read(head, sizeof head, &got);
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    return SUCCEEDED(hr) && got == sizeof head && memcmp(head, kUtf8Mark, sizeof head) == 0;
}

}  // namespace

bool ReadScript(const std::string& path, const ReadOptions& options, Script& script,
                std::vector<ScriptProblem>& problems)
{
    problems.clear();
    ScriptProblem opening;
    opening.failure.step = "opening the script";
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (path.empty() || n == 0 || n >= MAX_PATH) {
        opening.failure.reason = path.empty() ? std::string("no script was named")
                                              : SystemReason(n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
        problems.push_back(opening);
        return false;
    }
    script.path = full;
    script.folder = FolderOf(script.path);
    script.places = MachinePlaces();

    ComRef<IStream> stream;
    HRESULT hr = SHCreateStreamOnFileA(full, STGM_READ | STGM_SHARE_DENY_WRITE, stream.Out());
    if (FAILED(hr)) {
        opening.failure.reason = HResultReason(hr);
        problems.push_back(opening);
        return false;
    }
    STATSTG stat = {};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    // A file that holds a byte order mark and nothing else stops Wine's
    // reader at an assertion; it is read as the empty script it is.
    ComRef<IStream> nothing;
    IStream* input = stream.Get();
    if (SUCCEEDED(hr) && stat.cbSize.QuadPart == sizeof kUtf8Mark && OnlyUtf8Mark(stream.Get())) {
        *nothing.Out() = SHCreateMemStream(nullptr, 0);
        input = nothing.Get();
        hr = input ? S_OK : E_OUTOFMEMORY;
    }
    XmlLite xmllite;
    ComRef<IXmlReader> reader;
    if (SUCCEEDED(hr))
        hr = xmllite.CreateReader(reader.Out());
    if (SUCCEEDED(hr))
        hr = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (SUCCEEDED(hr))
        hr = reader->SetInput(input);
    if (FAILED(hr)) {
        opening.failure.reason = "the XML reader could not start: " + HResultReason(hr);
        problems.push_back(opening);
        return false;
    }
    Reader walk(script, options, problems);
    walk.Read(reader.Get(), stat.cbSize.QuadPart);
    return problems.empty();
}

bool ReadScript(const std::string& path, Script& script, Failure& failure)
{
    std::vector<ScriptProblem> problems;
    if (ReadScript(path, ReadOptions(), script, problems)) {
        failure = Failure();
        return true;
    }
    // front() is valid because the other ReadScript returns false only with a problem stored. With
    // default options there is exactly one, since reading stops there.
    failure = problems.front().failure;
    return false;
}

}  // namespace worklane
