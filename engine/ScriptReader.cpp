#include "engine/Script.h"
#include "engine/ProductKey.h"

#include <shlwapi.h>
#include <xmllite.h>

namespace worklane {

namespace {

// MinGW ships xmllite.h but no import library, so the reader comes from
// the system folder's xmllite.dll by hand; the full path keeps a copy lying
// beside the front end out.
class XmlLite {
public:
    XmlLite()
    {
        char path[MAX_PATH];
        UINT n = GetSystemDirectoryA(path, MAX_PATH - 16);
        if (n > 0 && n < MAX_PATH - 16) {
            lstrcatA(path, "\\xmllite.dll");
            m_module = LoadLibraryA(path);
        }
    }
    ~XmlLite()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    XmlLite(const XmlLite&) = delete;
    XmlLite& operator=(const XmlLite&) = delete;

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
    T** Out() { return &m_p; }
    T* operator->() const { return m_p; }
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

constexpr size_t kMaxAttributes = 3;

struct AttributeRule {
    const WCHAR* name;
    const char* label;
    bool required;
};

struct ElementRule {
    const WCHAR* name;
    const char* element;
    Verb verb;
    AttributeRule attributes[kMaxAttributes];
};

const ElementRule kRootRule = {
    L"script", "script", Verb::MakeFolder, {{L"product", "Product", true}, {L"installdir", "Install folder", false}}};

const ElementRule kStepRules[] = {
    {L"mkdir", "mkdir", Verb::MakeFolder, {{L"path", "Path", true}}},
    {L"copy", "copy", Verb::Copy, {{L"from", "From", true}, {L"to", "To", true}}},
    {L"delete", "delete", Verb::Delete, {{L"path", "Path", true}}},
    {L"regset", "regset", Verb::SetValue,
     {{L"key", "Key", true}, {L"name", "Name", false}, {L"value", "Value", true}}},
    {L"regdelete", "regdelete", Verb::DeleteKey, {{L"key", "Key", true}}},
};

struct Attributes {
    bool present[kMaxAttributes] = {};
    std::string value[kMaxAttributes];
};

// Where an earlier install recorded its folder, for scripts that do not
// name one (repair, uninstall).
bool RecordedInstallDir(std::string& out, std::string& problem)
{
    const std::string unknown = std::string("the install folder is not known: the script sets no installdir and "
                                            "HKLM\\") + kProductKey + " holds no usable SetupPath (";
    HKEY key;
    LONG e = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key);
    if (e != ERROR_SUCCESS) {
        problem = unknown + SystemReason(static_cast<DWORD>(e)) + ")";
        return false;
    }
    char buf[MAX_PATH];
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
    if (!AbsoluteFolder(buf, out, reason)) {
        problem = unknown + reason + ")";
        return false;
    }
    return true;
}

class Reader {
public:
    Reader(Script& script, Failure& failure) : m_script(script), m_failure(failure) {}

    bool Read(IXmlReader* reader, ULONGLONG byteCount);

private:
    bool Fail(const std::string& step, const std::string& reason)
    {
        m_failure.step = step;
        m_failure.reason = reason;
        return false;
    }
    bool Element(IXmlReader* reader);
    bool TakeAttributes(IXmlReader* reader, const ElementRule& rule, const std::string& step, Attributes& out);
    bool TakeRoot(const std::string& step, const Attributes& attributes);
    bool TakeStep(const ElementRule& rule, UINT line, const Attributes& attributes);
    bool Resolve(const std::string& step, const char* label, const std::string& text, std::string& out);

    Script& m_script;
    Failure& m_failure;
    int m_depth = 0;
    bool m_rootSeen = false;
    const char* m_openStep = "";
};

bool Reader::Read(IXmlReader* reader, ULONGLONG byteCount)
{
    // Wine's reader can report the same white space over and over at the
    // end of a document whose root is never closed; every real node uses
    // up at least one byte of the file, so more nodes than bytes means it
    // is stuck there.
    ULONGLONG nodes = 0;
    for (;;) {
        XmlNodeType type = XmlNodeType_None;
        HRESULT hr = reader->Read(&type);
        if (hr == S_FALSE)
            break;
        if (FAILED(hr) || ++nodes > byteCount + 1) {
            UINT line = 0, column = 0;
            reader->GetLineNumber(&line);
            reader->GetLinePosition(&column);
            std::string where = "reading the script";
            if (line)
                where += " at line " + std::to_string(line) + ", column " + std::to_string(column);
            // Windows' reader reports the same end of input as an error.
            const HRESULT inputEnd = static_cast<HRESULT>(0xC00CEE01);
            if (FAILED(hr) && !(hr == inputEnd && m_rootSeen))
                return Fail(where, "the script is not well-formed XML: " + HResultReason(hr));
            return Fail(where, "the script ends before its closing </script>");
        }
        switch (type) {
        case XmlNodeType_Element:
            if (!Element(reader))
                return false;
            break;
        case XmlNodeType_EndElement:
            --m_depth;
            break;
        case XmlNodeType_Text:
        case XmlNodeType_CDATA: {
            const WCHAR* text = L"";
            reader->GetValue(&text, nullptr);
            if (!IsXmlSpace(text)) {
                UINT line = 0;
                reader->GetLineNumber(&line);
                return Fail(m_depth > 1 ? StepName(m_openStep, line) : "text at line " + std::to_string(line),
                            "the script holds text outside any attribute: '" + Printable(text) + "'");
            }
            break;
        }
        default:
            break;
        }
    }
    if (!m_rootSeen)
        return Fail("reading the script", "the script holds no <script> element");
    if (m_depth > 0)
        return Fail("reading the script", "the script ends before its closing </script>");
    return true;
}

bool Reader::Element(IXmlReader* reader)
{
    const WCHAR* name = L"";
    reader->GetQualifiedName(&name, nullptr);
    UINT line = 0;
    reader->GetLineNumber(&line);
    bool empty = reader->IsEmptyElement() != FALSE;
    std::string shown = Printable(name);

    if (m_depth == 0) {
        std::string step = StepName(shown.c_str(), line);
        if (m_rootSeen)
            return Fail(step, "a script has one root element, <script>");
        if (lstrcmpW(name, kRootRule.name) != 0)
            return Fail(step, "the root element must be <script>");
        m_rootSeen = true;
        Attributes attributes;
        if (!TakeAttributes(reader, kRootRule, step, attributes) || !TakeRoot(step, attributes))
            return false;
    } else if (m_depth == 1) {
        const ElementRule* rule = nullptr;
        for (const ElementRule& r : kStepRules) {
            if (lstrcmpW(name, r.name) == 0)
                rule = &r;
        }
        if (!rule)
            return Fail(StepName(shown.c_str(), line), "<" + shown + "> is not a step the engine knows");
        Attributes attributes;
        if (!TakeAttributes(reader, *rule, StepName(rule->element, line), attributes) ||
            !TakeStep(*rule, line, attributes))
            return false;
        m_openStep = rule->element;
    } else {
        return Fail(StepName(shown.c_str(), line),
                    std::string("a step holds no elements, and this one lies inside <") + m_openStep + ">");
    }
    if (!empty)
        ++m_depth;
    return true;
}

bool Reader::TakeAttributes(IXmlReader* reader, const ElementRule& rule, const std::string& step, Attributes& out)
{
    for (HRESULT hr = reader->MoveToFirstAttribute(); hr == S_OK; hr = reader->MoveToNextAttribute()) {
        const WCHAR* name = L"";
        const WCHAR* value = L"";
        reader->GetQualifiedName(&name, nullptr);
        reader->GetValue(&value, nullptr);
        size_t index = kMaxAttributes;
        for (size_t i = 0; i < kMaxAttributes && rule.attributes[i].name; ++i) {
            if (lstrcmpW(name, rule.attributes[i].name) == 0)
                index = i;
        }
        if (index == kMaxAttributes)
            return Fail(step, "<" + std::string(rule.element) + "> has no attribute '" + Printable(name) + "'");
        if (out.present[index])
            return Fail(step, "the attribute '" + Printable(name) + "' is given twice");
        if (!Narrow(value, out.value[index]))
            return Fail(step, "the attribute '" + Printable(name) +
                                  "' holds characters this system's code page cannot write");
        out.present[index] = true;
    }
    reader->MoveToElement();
    for (size_t i = 0; i < kMaxAttributes && rule.attributes[i].name; ++i) {
        if (rule.attributes[i].required && !out.present[i])
            return Fail(step, "<" + std::string(rule.element) + "> needs the attribute '" +
                                  Printable(rule.attributes[i].name) + "'");
    }
    return true;
}

bool Reader::TakeRoot(const std::string& step, const Attributes& attributes)
{
    if (attributes.value[0].empty())
        return Fail(step, "the product name is empty");
    m_script.product = attributes.value[0];
    if (attributes.present[1]) {
        Places withoutInstallDir = m_script.places;
        withoutInstallDir.installDirProblem = "the install folder cannot be given relative to itself";
        std::string problem;
        if (!ResolvePath(attributes.value[1], m_script.folder, withoutInstallDir, m_script.places.installDir,
                         problem)) {
            m_failure.details.emplace_back("Install folder", attributes.value[1]);
            return Fail(step, problem);
        }
    } else {
        RecordedInstallDir(m_script.places.installDir, m_script.places.installDirProblem);
    }
    return true;
}

bool Reader::Resolve(const std::string& step, const char* label, const std::string& text, std::string& out)
{
    std::string problem;
    if (ResolvePath(text, m_script.folder, m_script.places, out, problem))
        return true;
    m_failure.details.emplace_back(label, text);
    return Fail(step, problem);
}

bool Reader::TakeStep(const ElementRule& rule, UINT line, const Attributes& attributes)
{
    Step step;
    step.verb = rule.verb;
    step.element = rule.element;
    step.line = line;
    std::string name = StepName(rule.element, line);
    std::string problem;
    switch (rule.verb) {
    case Verb::MakeFolder:
        if (!Resolve(name, "Path", attributes.value[0], step.path))
            return false;
        break;
    case Verb::Delete:
        if (!Resolve(name, "Path", attributes.value[0], step.path))
            return false;
        if (IsProtectedFolder(step.path, m_script.places)) {
            m_failure.details.emplace_back("Path", step.path);
            return Fail(name, "the engine does not delete a drive, a share or a system folder");
        }
        break;
    case Verb::Copy:
        if (!Resolve(name, "From", attributes.value[0], step.from) ||
            !Resolve(name, "To", attributes.value[1], step.to))
            return false;
        break;
    case Verb::SetValue:
        if (!ParseRegKey(attributes.value[0], step.key, problem)) {
            m_failure.details.emplace_back("Key", attributes.value[0]);
            return Fail(name, problem);
        }
        step.hasValueName = attributes.present[1];
        step.valueName = attributes.value[1];
        if (!ExpandPlaces(attributes.value[2], m_script.places, step.value, problem)) {
            m_failure.details.emplace_back("Value", attributes.value[2]);
            return Fail(name, problem);
        }
        break;
    case Verb::DeleteKey:
        if (!ParseRegKey(attributes.value[0], step.key, problem)) {
            m_failure.details.emplace_back("Key", attributes.value[0]);
            return Fail(name, problem);
        }
        if (step.key.depth < 2) {
            m_failure.details.emplace_back("Key", attributes.value[0]);
            return Fail(name, "the engine does not remove a top-level key such as HKLM\\SOFTWARE");
        }
        break;
    }
    m_script.steps.push_back(step);
    return true;
}

}  // namespace

bool ReadScript(const std::string& path, Script& script, Failure& failure)
{
    failure = Failure();
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (path.empty() || n == 0 || n >= MAX_PATH) {
        failure.step = "opening the script";
        failure.reason = path.empty() ? std::string("no script was named")
                                      : SystemReason(n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    script.path = full;
    script.folder = FolderOf(script.path);
    script.places = MachinePlaces();

    ComRef<IStream> stream;
    HRESULT hr = SHCreateStreamOnFileA(full, STGM_READ | STGM_SHARE_DENY_WRITE, stream.Out());
    if (FAILED(hr)) {
        failure.step = "opening the script";
        failure.reason = HResultReason(hr);
        return false;
    }
    STATSTG stat = {};
    hr = stream->Stat(&stat, STATFLAG_NONAME);
    XmlLite xmllite;
    ComRef<IXmlReader> reader;
    if (SUCCEEDED(hr))
        hr = xmllite.CreateReader(reader.Out());
    if (SUCCEEDED(hr))
        hr = reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (SUCCEEDED(hr))
        hr = reader->SetInput(stream.Get());
    if (FAILED(hr)) {
        failure.step = "opening the script";
        failure.reason = "the XML reader could not start: " + HResultReason(hr);
        return false;
    }
    Reader walk(script, failure);
    return walk.Read(reader.Get(), stat.cbSize.QuadPart);
}

}  // namespace worklane
