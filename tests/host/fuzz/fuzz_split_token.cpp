// The token splitter and the folder rules on any text, in a single-byte or
// a double-byte code page. The splitter only cuts: the token, the
// delimiter and what is left give back the text without its leading white
// space. The folder rules cut on character boundaries only.
#include "support/PathHelpers.h"
#include "framework/Mbcs.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <string>

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether byte i of s starts a character.
bool OnBoundary(const std::string& s, size_t i)
{
    size_t at = 0;
    while (at < i)
        at += mbcs::CharLen(s.data(), s.size(), at, CP_ACP);
    return at == i;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const UINT kCodePages[] = {1252, 932, 936, 949, 950};
    hostwin::SetActiveCodePage(in.PickValueInArray(kCodePages));
    static const char* const kDelimiters[] = {".", "\\", "..", ""};
    const std::string delimiter = in.PickValueInArray(kDelimiters);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const std::string plain(text.c_str());

    size_t lead = 0;
    while (lead < plain.size() && IsSpace(plain[lead]))
        ++lead;
    const std::string trimmed = plain.substr(lead);

    CString source(plain.c_str()), token("stale");
    const BOOL found = SplitToken(source, token, delimiter.c_str());
    const std::string tok(token.c_str()), rest(source.c_str());
    if (found) {
        FUZZ_CHECK(!delimiter.empty());
        FUZZ_CHECK(tok + delimiter + rest == trimmed);
        FUZZ_CHECK(OnBoundary(trimmed, tok.size()));
        FUZZ_CHECK(CString(tok.c_str()).Find(delimiter.c_str()) < 0);
    } else {
        FUZZ_CHECK(rest.empty() && tok == trimmed);
    }

    const std::string folder(FolderOfPath(CString(plain.c_str()), CP_ACP).c_str());
    FUZZ_CHECK(plain.compare(0, folder.size(), folder) == 0);
    if (!folder.empty()) {
        FUZZ_CHECK(folder.back() == '\\' && OnBoundary(plain, folder.size() - 1));
        FUZZ_CHECK(mbcs::FindChar(plain.data() + folder.size(), plain.size() - folder.size(), '\\', CP_ACP) ==
                   mbcs::npos);
    }

    const std::string one(WithOneTrailingBackslash(CString(plain.c_str()), CP_ACP).c_str());
    FUZZ_CHECK(!one.empty() && one.back() == '\\');
    const size_t keep = one.size() - 1;
    FUZZ_CHECK(plain.compare(0, keep, one, 0, keep) == 0);
    FUZZ_CHECK(mbcs::TrimTrailing(one.data(), keep, '\\', CP_ACP) == keep);
    return 0;
}
