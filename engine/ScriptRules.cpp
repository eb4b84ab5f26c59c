/*
 * Turns the raw text of a script's attributes into checked values: full paths, registry keys,
 * numbers and value types, and words the messages shown when a step fails. The reader first takes
 * the machine's folders from MachinePlaces, sets the install folder in them, and then passes that
 * one Places to ResolvePath and ExpandPlaces for its attributes. The parsing functions return
 * false and put a reason in problem, which ends up as the reason of a Failure. The small checks
 * behind ResolvePath and AbsoluteFolder work the other way round: they return true, with problem
 * set, when the text is refused. No state is kept between calls.
 */
#include "engine/ScriptRules.h"

#include "engine/EngineTexts.h"
#include "engine/InstallFacts.h"

#include <shlobj.h>

namespace worklane {

namespace {

// Paths and values are in the system's ANSI code page. In a double-byte
// code page a trail byte can equal '\' or '{', so every scan steps over
// whole characters.
size_t NextChar(const std::string& s, size_t i)
{
    // A lead byte that ends the string has no trail byte, so it counts as one character; stepping
    // two would put the index past the end and let loops that compare it with size() run on.
    if (IsDBCSLeadByte(static_cast<BYTE>(s[i])) && i + 1 < s.size())
        return i + 2;
    return i + 1;
}

// The first c at or after from that is a whole character, or npos.
size_t FindChar(const std::string& s, char c, size_t from)
{
    // from must be the start of a character. Started on a trail byte, the scan would pair the
    // bytes wrongly from there on.
    for (size_t i = from; i < s.size(); i = NextChar(s, i)) {
        if (s[i] == c)
            return i;
    }
    return std::string::npos;
}

// A length of -1 means the text is zero-terminated. The invariant locale keeps the result
// independent of the user's language, whose case rules may differ (Turkish i). A failed comparison
// returns 0 and so counts as different.
bool SameText(const char* a, int aLen, const char* b, int bLen)
{
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a, aLen, b, bLen) == CSTR_EQUAL;
}

bool SameText(const std::string& a, const std::string& b)
{
    return SameText(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

// Only a whole character counts: the last byte may be a trail byte.
bool EndsWithBackslash(const std::string& s)
{
    // last ends up as the start of the final character. Only if that character is one byte long
    // does last + 1 equal the size, which tells a real backslash from a trail byte of the same
    // value.
    size_t last = std::string::npos;
    for (size_t i = 0; i < s.size(); i = NextChar(s, i))
        last = i;
    return last != std::string::npos && last + 1 == s.size() && s[last] == '\\';
}

// A folder as the platform gives it, without its trailing backslash
// unless it is a drive root.
std::string FolderText(const char* folder)
{
    std::string s(folder);
    // "C:\" has three characters and keeps its backslash, because "C:" alone would mean the
    // current folder on that drive. "C:\Windows\" becomes "C:\Windows".
    if (s.size() > 3 && EndsWithBackslash(s))
        s.pop_back();
    return s;
}

bool IsDriveRoot(const std::string& path)
{
    // Relies on a path that went through FullPath, where a drive root keeps its backslash and has
    // exactly this form.
    return path.size() == 3 && path[1] == ':' && path[2] == '\\';
}

// \\server\share with nothing after it.
bool IsShareRoot(const std::string& path)
{
    if (path.size() < 5 || path[0] != '\\' || path[1] != '\\')
        return false;
    // Counted after the two leading backslashes: "\\srv\data" has one separator and is a root,
    // "\\srv\data\x" has two and is not, "\\srv" has none.
    int separators = 0;
    for (size_t i = 2; i < path.size(); i = NextChar(path, i)) {
        if (path[i] == '\\')
            ++separators;
    }
    return separators == 1 && path.back() != '\\';
}

// The full path of text through the platform, which folds "..", "." and
// forward slashes; then without a trailing backslash unless it is a root.
bool FullPath(const std::string& text, std::string& out, std::string& problem)
{
    // Windows answers a result too long for the buffer with its size,
    // Wine with ERROR_FILENAME_EXCED_RANGE; both mean the same here.
    char buf[MAX_PATH];
    DWORD n = GetFullPathNameA(text.c_str(), MAX_PATH, buf, nullptr);
    // The error code is read straight after the call, before another system call can replace it,
    // and only when n is 0; otherwise it would be left over from something earlier.
    DWORD code = n == 0 ? GetLastError() : ERROR_SUCCESS;
    if (n == 0 && code != ERROR_FILENAME_EXCED_RANGE) {
        problem = SystemReason(code);
        return false;
    }
    // On success n leaves out the terminating zero, so a result that fits is at most MAX_PATH - 1.
    // A larger n is the size needed, and buf then holds no usable path.
    if (n == 0 || n >= MAX_PATH) {
        problem = "the path is longer than " + std::to_string(MAX_PATH - 1) + " characters";
        return false;
    }
    out = FolderText(buf);
    return true;
}

bool LookUpPlace(const std::string& name, const Places& places, std::string& out, std::string& problem)
{
    // The table points at the fields of places instead of copying them, so that the install folder
    // can be recognised below by its address.
    struct Named { const char* name; const std::string* folder; };
    const Named named[] = {
        {"installdir", &places.installDir},
        {"programfiles", &places.programFiles},
        {"windows", &places.windows},
        {"system", &places.system},
        {"temp", &places.temp},
        {"commonprograms", &places.commonPrograms},
        {"commondesktop", &places.commonDesktop},
        {"commonappdata", &places.commonAppData},
    };
    for (const Named& n : named) {
        if (!SameText(name.data(), static_cast<int>(name.size()), n.name, -1))
            continue;
        // An empty folder means that the place could not be found. This is an error and not an
        // empty text, since "{temp}\x" would otherwise turn into "\x" on the current drive. For
        // the install folder the reader has usually left a more exact reason, which is preferred.
        if (n.folder->empty()) {
            problem = n.folder == &places.installDir && !places.installDirProblem.empty()
                ? places.installDirProblem
                : "{" + name + "} is not known on this machine";
            return false;
        }
        out = *n.folder;
        return true;
    }
    problem = "{" + name + "} is not a named place; the named places are";
    // The list comes from the table itself, so a place added there also appears in the message.
    // The first entry gets no comma: " {installdir}, {programfiles}, ...".
    for (const Named& n : named)
        problem += std::string(n.name == named[0].name ? " {" : ", {") + n.name + "}";
    problem += ", and in a value {installdate} (write {{ for a brace)";
    return false;
}

bool HoldsForbiddenCharacter(const std::string& text, std::string& problem)
{
    for (size_t i = 0; i < text.size(); i = NextChar(text, i)) {
        // As a signed char, bytes from 0x80 up would be negative and pass for control characters.
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte is skipped here and its trail byte by NextChar, so a trail byte equal to '|'
        // is not mistaken for one.
        if (IsDBCSLeadByte(c))
            continue;
        // The colon is refused as well, which rules out a drive letter or a stream name
        // ("a.txt:b") in the written part. A base folder such as "C:\Setup" would fail on it, so
        // callers pass only what the script wrote.
        if (c < 32 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' || c == ':') {
            problem = c < 32 ? std::string("the path holds a control character")
                             : std::string("the path holds '") + static_cast<char>(c) + "', which no file name can";
            return true;
        }
    }
    return false;
}

// The names the system gives its devices in every folder: CON, PRN, AUX,
// NUL, COM0 to COM9 and LPT0 to LPT9 (also with the superscript digits one
// to three of the Western code page), CONIN$ and CONOUT$. Opening
// "C:\dir\nul.txt" opens the device, not a file in C:\dir.
bool IsDeviceStem(const std::string& stem)
{
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (SameText(stem, device))
            return true;
    }
    // The digit is compared by hand: "com1" matches, while "COM" and "COM10" have the wrong length
    // and are ordinary names.
    if (stem.size() != 4 || !(SameText(stem.substr(0, 3), "COM") || SameText(stem.substr(0, 3), "LPT")))
        return false;
    unsigned char digit = static_cast<unsigned char>(stem[3]);
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

// A component made of dots and spaces only, with two dots or more: the
// system takes it for "..", the folder above.
bool GoesUp(const std::string& component)
{
    // "..", ". ." and "..." go up; "." does not, nor does "..a", where the letter ends the loop.
    // Plain byte steps are enough, because a lead byte is neither a dot nor a space and ends it
    // too.
    int dots = 0;
    for (char c : component) {
        if (c != '.' && c != ' ')
            return false;
        dots += c == '.';
    }
    return dots >= 2;
}

// Checks each component of a path's written part. upAllowed: ".." may
// climb (only in paths relative to the script's folder).
bool RefusedComponent(const std::string& path, bool upAllowed, std::string& problem)
{
    // The loop runs once more at i == size(), so that the last component is checked like the
    // others. "\a\..\b" is cut into "", "a", ".." and "b"; the empty one passes both checks.
    size_t start = 0;
    for (size_t i = 0;; i = NextChar(path, i)) {
        if (i < path.size() && path[i] != '\\' && path[i] != '/')
            continue;
        std::string component = path.substr(start, i - start);
        start = i + 1;
        if (!upAllowed && GoesUp(component)) {
            problem = "a path that starts with a named place cannot climb out of it with '..'";
            return true;
        }
        // Tested whether or not climbing is allowed, since a device name is taken as the device in
        // whatever folder it stands.
        if (IsReservedDeviceName(component)) {
            problem = "'" + component + "' names a device of the system, not a file (in any folder, with any "
                      "extension)";
            return true;
        }
        if (i >= path.size())
            return false;
    }
}

// The system's own path forms, "\\?\..." and "\\.\...", reach devices
// and skip the folding of ordinary paths.
bool IsSystemPathForm(const std::string& path, std::string& problem)
{
    // Only the spelling with backslashes is recognised. That is why the callers test the path
    // again, or only, after FullPath has turned forward slashes round.
    if (path.size() < 4 || path[0] != '\\' || path[1] != '\\' || (path[2] != '?' && path[2] != '.') ||
        path[3] != '\\')
        return false;
    problem = "the path '" + path + "' is in the system's device form (\\\\?\\ or \\\\.\\), not an ordinary path";
    return true;
}

// A folder the shell knows by number, or empty when it has none here.
std::string ShellFolder(int csidl)
{
    char buf[MAX_PATH];
    // The empty string is the mark for an unknown folder throughout: LookUpPlace reports it, and
    // IsProtectedFolder finds no match for it.
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buf)))
        return std::string();
    return FolderText(buf);
}

}  // namespace

// Trailing dots and spaces go first, then everything from the first dot, then the spaces left
// before that dot: "nul .tar.gz" becomes "nul " and then "nul", a device. A component of dots and
// spaces only leaves an empty stem and is not reserved.
bool IsReservedDeviceName(const std::string& component)
{
    std::string stem = component;
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' '))
        stem.pop_back();
    size_t dot = FindChar(stem, '.', 0);
    if (dot != std::string::npos)
        stem.resize(dot);
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    return !stem.empty() && IsDeviceStem(stem);
}

// Fills in what the machine itself knows. installDir stays empty here and must be set before a
// text with {installdir} is resolved. A folder that cannot be had stays empty without an error,
// which surfaces only if a script names it.
Places MachinePlaces()
{
    Places places;
    char buf[MAX_PATH];
    places.programFiles = ShellFolder(CSIDL_PROGRAM_FILES);
    places.commonPrograms = ShellFolder(CSIDL_COMMON_PROGRAMS);
    places.commonDesktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
    places.commonAppData = ShellFolder(CSIDL_COMMON_APPDATA);
    SYSTEMTIME today;
    // The date is read once, in local time, so a script whose steps run past midnight still writes
    // a single date.
    GetLocalTime(&today);
    places.installDate = DateStamp(today);
    UINT n = GetWindowsDirectoryA(buf, MAX_PATH);
    // These calls return 0 on failure and the size needed when buf is too small; only a length
    // between the two means that buf was filled.
    if (n > 0 && n < MAX_PATH)
        places.windows = FolderText(buf);
    n = GetSystemDirectoryA(buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        places.system = FolderText(buf);
    DWORD t = GetTempPathA(MAX_PATH, buf);
    if (t > 0 && t < MAX_PATH)
        places.temp = FolderText(buf);
    return places;
}

// For values and other free text, where a place may stand anywhere. "{{x}} in {windows}" gives
// "{x}} in C:\Windows": a doubled opening brace becomes one, and a '}' outside a place is copied
// as it is. out must not be the same string as text, since it is cleared first, and after a
// failure it holds the part expanded so far.
bool ExpandPlaces(const std::string& text, const Places& places, std::string& out, std::string& problem)
{
    out.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '{') {
            size_t next = NextChar(text, i);
            out.append(text, i, next - i);
            i = next;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        size_t close = FindChar(text, '}', i + 1);
        if (close == std::string::npos) {
            problem = "a '{' has no closing '}' (write {{ for a brace)";
            return false;
        }
        std::string folder;
        std::string name = text.substr(i + 1, close - i - 1);
        // {installdate} is handled here and not in LookUpPlace, which ResolvePath also uses; in a
        // path it is therefore refused as an unknown place.
        if (SameText(name, "installdate") && !places.installDate.empty())
            folder = places.installDate;
        else if (!LookUpPlace(name, places, folder, problem))
            return false;
        // The inserted folder is not scanned again, so a brace in a folder's real name does no
        // harm.
        out += folder;
        i = close + 1;
    }
    return true;
}

// With the script in "C:\setup\scripts", "..\files\a.txt" gives "C:\setup\files\a.txt", and
// "{windows}\x" gives "C:\Windows\x". The written part is checked before it is joined to its base,
// because the platform's folding would remove the ".." and odd endings the checks look for.
bool ResolvePath(const std::string& text, const std::string& scriptFolder, const Places& places,
                 std::string& out, std::string& problem)
{
    if (text.empty()) {
        problem = "the path is empty";
        return false;
    }
    std::string base = scriptFolder;
    std::string rest = text;
    std::string place;
    // A text that begins with "{{" is a relative path whose first character is a brace, not a
    // named place.
    if (text[0] == '{' && (text.size() < 2 || text[1] != '{')) {
        size_t close = FindChar(text, '}', 1);
        if (close == std::string::npos) {
            problem = "a '{' has no closing '}' (write {{ for a brace)";
            return false;
        }
        // From here on a non-empty place tells that the path began with one: ".." is then refused,
        // and the result must lie under the place's folder.
        place = text.substr(0, close + 1);
        if (!LookUpPlace(text.substr(1, close - 1), places, base, problem))
            return false;
        // rest keeps its leading backslash. "{temp}" alone leaves it empty and stands for the
        // folder itself, while "{temp}x" is refused, as it would name a neighbour of the folder.
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != '\\' && rest[0] != '/') {
            problem = "a named place must be followed by a backslash";
            return false;
        }
    } else if (text[0] == '\\' || text[0] == '/' || (text.size() > 1 && text[1] == ':')) {
        problem = "a path must be relative to the script's folder or start with a named place such as {installdir}";
        return false;
    }
    std::string plain;
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == '{') {
            if (i + 1 >= rest.size() || rest[i + 1] != '{') {
                problem = "a named place can only begin a path (write {{ for a brace)";
                return false;
            }
            plain += '{';
            i += 2;
            continue;
        }
        size_t next = NextChar(rest, i);
        plain.append(rest, i, next - i);
        i = next;
    }
    // Run on plain, after "{{" has become "{", so the checks see the names that will really be
    // used.
    if (HoldsForbiddenCharacter(plain, problem) || RefusedComponent(plain, place.empty(), problem))
        return false;
    std::string joined = base;
    // A path after a named place brings its own separator, a relative one does not. When base is a
    // drive root this gives "C:\\a", which FullPath folds to "C:\a".
    if (!plain.empty()) {
        if (plain[0] != '\\' && plain[0] != '/')
            joined += '\\';
        joined += plain;
    }
    if (!FullPath(joined, out, problem) || IsSystemPathForm(out, problem))
        return false;
    // What names a place stays in it, whatever the folding made of it.
    if (!place.empty() && !IsSameOrInside(out, base)) {
        problem = "the path '" + out + "' does not lie under " + place + " (" + base + ")";
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& fullPath)
{
    size_t last = std::string::npos;
    for (size_t i = 0; i < fullPath.size(); i = NextChar(fullPath, i)) {
        if (fullPath[i] == '\\')
            last = i;
    }
    if (last == std::string::npos)
        return std::string();
    // The backslash is passed along so that FolderText can decide: "C:\a\b.txt" gives "C:\a", but
    // "C:\b.txt" gives "C:\".
    return FolderText(fullPath.substr(0, last + 1).c_str());
}

// Compares text only, so both sides must already be full paths without "..". An empty folder
// contains nothing.
bool IsSameOrInside(const std::string& path, const std::string& folder)
{
    if (folder.empty() || path.size() < folder.size())
        return false;
    int n = static_cast<int>(folder.size());
    if (!SameText(path.data(), n, folder.data(), n))
        return false;
    // The equal beginning must end at a component: "C:\Apps2" begins with "C:\Apps" but has '2'
    // where the backslash would be. A folder that is a drive root already ends in its backslash,
    // hence the last test.
    return path.size() == folder.size() || path[folder.size()] == '\\' || folder.back() == '\\';
}

// The roots are refused, and so is a path that is one of the machine's folders or lies above one.
// The install folder is not in the list, so a script can delete it unless it is such a folder
// itself.
bool IsProtectedFolder(const std::string& fullPath, const Places& places)
{
    if (IsDriveRoot(fullPath) || IsShareRoot(fullPath))
        return true;
    const std::string* machine[] = {&places.programFiles,   &places.windows,       &places.system,
                                    &places.temp,           &places.commonPrograms, &places.commonDesktop,
                                    &places.commonAppData};
    for (const std::string* folder : machine) {
        // The arguments are in this order on purpose: the question is whether deleting fullPath
        // would take the machine's folder with it. "C:\Program Files" is refused, "C:\Program
        // Files\Demo" is not.
        if (IsSameOrInside(*folder, fullPath))
            return true;
    }
    return false;
}

// For a folder from outside the script, such as the recorded install folder, so it must carry its
// own drive or share; "C:demo" depends on the current folder and is refused. ".." is allowed
// because no place has to contain the result.
bool AbsoluteFolder(const std::string& text, std::string& out, std::string& problem)
{
    bool drive = text.size() > 2 && text[1] == ':' && text[2] == '\\';
    bool share = text.size() > 2 && text[0] == '\\' && text[1] == '\\';
    if (!drive && !share) {
        problem = "'" + text + "' is not a full path";
        return false;
    }
    // The order counts: device names are looked for before the folding can change them, and the
    // device form is tested on both the given and the folded text.
    return !IsSystemPathForm(text, problem) && !RefusedComponent(text, true, problem) &&
           FullPath(text, out, problem) && !IsSystemPathForm(out, problem);
}

// depth counts the names below the root, so "HKLM\SOFTWARE\Demo" has depth 2; the reader uses it
// to refuse removing keys of depth 1. On failure out may already be partly filled and is not to be
// used.
bool ParseRegKey(const std::string& text, RegKey& out, std::string& problem)
{
    size_t cut = text.find('\\');
    std::string root = text.substr(0, cut);
    if (SameText(root, "HKLM") || SameText(root, "HKEY_LOCAL_MACHINE")) {
        out.root = HKEY_LOCAL_MACHINE;
        out.rootName = "HKLM";
    } else if (SameText(root, "HKCU") || SameText(root, "HKEY_CURRENT_USER")) {
        out.root = HKEY_CURRENT_USER;
        out.rootName = "HKCU";
    } else {
        problem = "a key must start with HKLM\\ or HKCU\\";
        return false;
    }
    if (cut == std::string::npos || cut + 1 >= text.size()) {
        problem = "the key names only its root";
        return false;
    }
    out.subkey = text.substr(cut + 1);
    out.depth = 0;
    size_t start = 0;
    size_t i = 0;
    for (;;) {
        bool end = i == out.subkey.size();
        if (!end && out.subkey[i] != '\\') {
            i = NextChar(out.subkey, i);
            continue;
        }
        // Catches two backslashes in a row and also one at the end: after "SOFTWARE\" start and i
        // both stand at the end of the subkey.
        if (i == start) {
            problem = "the key has an empty name between backslashes";
            return false;
        }
        if (i - start > 255) {
            problem = "a key name is longer than 255 characters";
            return false;
        }
        ++out.depth;
        if (end)
            break;
        start = ++i;
    }
    return true;
}

// Unlike place names and key roots, type names must match in case. type is written only on a
// match, so the caller's default survives a failure.
bool ParseValueType(const std::string& text, DWORD& type, std::string& problem)
{
    struct Named { const char* name; DWORD type; };
    const Named named[] = {{"string", REG_SZ}, {"expandable", REG_EXPAND_SZ}, {"number", REG_DWORD}};
    for (const Named& n : named) {
        if (text == n.name) {
            type = n.type;
            return true;
        }
    }
    problem = "the type '" + text + "' is not one of string, expandable and number";
    return false;
}

bool ParseNumber(const std::string& text, DWORD& out, std::string& problem)
{
    // "0x" alone counts as hexadecimal with no digits and is refused at the end, like an empty
    // text. A leading zero has no meaning: "010" is ten.
    bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    size_t start = hex ? 2 : 0;
    ULONGLONG value = 0;
    for (size_t i = start; i < text.size(); ++i) {
        char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) {
            problem = "the value '" + text + "' is not a number (decimal digits, or 0x and hexadecimal digits)";
            return false;
        }
        value = value * (hex ? 16 : 10) + static_cast<ULONGLONG>(digit);
        // Tested after each digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and cannot overflow 64 bits. "4294967296" passes with nine digits as 429496729 and is
        // refused at the tenth.
        if (value > 0xFFFFFFFFull) {
            problem = "the value '" + text + "' does not fit in 32 bits (at most 4294967295 or 0xFFFFFFFF)";
            return false;
        }
    }
    if (text.size() == start) {
        problem = "the value '" + text + "' is not a number (decimal digits, or 0x and hexadecimal digits)";
        return false;
    }
    out = static_cast<DWORD>(value);
    return true;
}

bool IsLinkName(const std::string& fullPath)
{
    std::string folder = FolderOf(fullPath);
    // FolderOf drops the backslash except at a drive root, so one is added back unless the folder
    // still has it. For "C:\a\.lnk" the name starts at 5 and the size is 9, not more than 5 + 4: a
    // name of only the extension is refused.
    size_t nameStart = folder.empty() ? 0 : folder.size() + (EndsWithBackslash(folder) ? 0 : 1);
    return fullPath.size() > nameStart + 4 && SameText(fullPath.substr(fullPath.size() - 4), ".lnk");
}

// A line of 0 means that the position is not known, and the name is then the element alone.
std::string StepName(const char* element, UINT line)
{
    std::string s = std::string("<") + element + ">";
    if (line)
        s += Say(EngineText::AtLine) + std::to_string(line);
    return s;
}

std::string FailureCaption(const std::string& product)
{
    return product.empty() ? std::string(Say(EngineText::CaptionAlone)) : SetupCaption(product);
}

namespace {

// A step's detail under its name in the language spoken; a name the
// catalogue does not know is shown as it is.
std::string DetailName(const std::string& name)
{
    // The keys are the labels the reader gives to its problems and must match them exactly. A
    // label changed there but not here loses its translation without an error.
    struct Named { const char* english; EngineText text; };
    static const Named known[] = {
        {"Path", EngineText::LabelPath}, {"From", EngineText::LabelFrom},   {"To", EngineText::LabelTo},
        {"Key", EngineText::LabelKey},   {"Name", EngineText::LabelName},   {"Value", EngineText::LabelValue},
        {"Target", EngineText::LabelTarget},
    };
    for (const Named& n : known)
        if (name == n.english)
            return Say(n.text);
    return name;
}

}  // namespace

std::string FailureText(const std::string& scriptPath, const Failure& failure)
{
    std::string s = Say(EngineText::FailureHead) + scriptPath;
    s += Say(EngineText::FailureStep) + failure.step;
    for (const auto& detail : failure.details)
        s += "\n" + DetailName(detail.first) + ": " + detail.second;
    s += Say(EngineText::FailureReason) + failure.reason + "\n\n";
    // beforeAnyStep is asked first, so such a failure says that nothing was done even if notUndone
    // held lines.
    if (failure.beforeAnyStep) {
        s += Say(EngineText::NoStepDone);
    } else if (failure.notUndone.empty()) {
        s += Say(EngineText::ChangesUndone);
    } else {
        s += Say(EngineText::ChangesUndoneExcept);
        for (const std::string& line : failure.notUndone)
            s += "\n- " + line;
    }
    return s;
}

std::string SystemReason(DWORD code)
{
    char buf[512];
    // No arguments are passed for placeholders such as %1 in a system message, so IGNORE_INSERTS
    // is needed; without it the call would look for them.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                             0, buf, sizeof buf, nullptr);
    std::string text(buf, n < sizeof buf ? n : 0);
    // System messages end in a line break, which would separate the text from the error number
    // added below.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = Say(EngineText::SystemError);
    return text + " (error " + std::to_string(code) + ")";
}

// The XML reader's codes carry no text in the system's message table, so
// the ones a hand-written script runs into are spelled out here.
std::string HResultReason(HRESULT hr)
{
    // A Win32 error wrapped in an HRESULT has its text in the system's table: 0x80070002 is
    // unwrapped to 2, file not found.
    if (HRESULT_FACILITY(hr) == FACILITY_WIN32)
        return SystemReason(HRESULT_CODE(hr));
    struct Known { DWORD code; const char* text; };
    static const Known known[] = {
        {0xC00CEE01, "the script ends unexpectedly"},
        {0xC00CEE02, "the script's encoding is not recognised"},
        {0xC00CEE21, "white space is expected"},
        {0xC00CEE22, "a ';' is expected"},
        {0xC00CEE23, "a '>' is expected"},
        {0xC00CEE24, "a quote is expected"},
        {0xC00CEE25, "an '=' is expected"},
        {0xC00CEE26, "a '<' cannot stand inside an attribute value"},
        {0xC00CEE2B, "a character is not allowed in XML"},
        {0xC00CEE2C, "a name holds a character that names cannot"},
        {0xC00CEE2D, "the XML syntax is wrong"},
        {0xC00CEE2F, "a comment is not written correctly"},
        {0xC00CEE39, "a name is expected"},
        {0xC00CEE3A, "there is more than one root element"},
        {0xC00CEE3B, "an end tag does not match its start tag"},
        {0xC00CEE3C, "an attribute is given twice"},
        {0xC00CEE47, "an entity is not declared"},
        {0xC00CEE4F, "document type declarations are not allowed"},
        {0xC00CEE64, "a namespace prefix is not declared"},
    };
    char code[16];
    wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
    for (const Known& k : known) {
        // hr is signed and these codes have the top bit set, so both sides are compared as DWORD.
        // A code that is not in the table is still shown by its number.
        if (k.code == static_cast<DWORD>(hr))
            return std::string(k.text) + " (XML reader error " + code + ")";
    }
    return std::string("XML reader error ") + code;
}

}  // namespace worklane
