#include "dialogs/CLicenseDlg.h"
#include "framework/CFile.h"
#include "framework/CWinApp.h"
#include "res/resource.h"
#include "skin/SkinColors.h"
#include "support/FrontTexts.h"
#include "support/LibrarySearch.h"
#include "support/PathHelpers.h"

CLicenseDlg::CLicenseDlg(CWnd* pParent)
    : CDialog(IDD_LICENSE, pParent), m_bAgreed(0)
{
}

INT_PTR CLicenseDlg::DoModal()
{
    AfxInitRichEdit(LoadSystemLibrary);
    INT_PTR result = CDialog::DoModal();
    if (m_hBanner) {
        DeleteObject(m_hBanner);
        m_hBanner = nullptr;
    }
    return result;
}

// The template's banner (its one bitmap static) with the language's own
// picture; the template's picture is let go.
void CLicenseDlg::ShowLanguageBanner()
{
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(child, name, sizeof name);
        if (lstrcmpiA(name, "Static") != 0 || (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
            continue;
        HBITMAP banner = LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(PictureId(IDB_LICENSE_BANNER)));
        if (!banner)
            return;
        if (m_hBanner)
            DeleteObject(m_hBanner);
        m_hBanner = banner;
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(
            ::SendMessageA(child, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(banner)));
        if (old && old != banner)
            DeleteObject(old);
        return;
    }
}

void CLicenseDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LICENSE_TEXT, m_ctlLicense);
    DDX_Control(pDX, IDC_LICENSE_CANCEL, m_btnCancel);
    DDX_Control(pDX, IDC_LICENSE_AGREE, m_btnAgree);
    DDX_Text(pDX, IDC_LICENSE_TEXT, m_strText);
}

BOOL CLicenseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The template's words are English; another language puts its own.
    if (FrontLanguage() != Language::English) {
        SetWindowText(Say(FrontText::LicenseCaption));
        m_btnAgree.SetWindowText(Say(FrontText::LicenseAgree));
        m_btnCancel.SetWindowText(Say(FrontText::LicenseCancel));
        ShowLanguageBanner();
    }
    UpdateData(FALSE);
    CSkinButton* const buttons[] = {&m_btnCancel, &m_btnAgree};
    for (CSkinButton* button : buttons) {
        button->SetFaceColor(SKC_FILL_HOT, kDialogFaceHot, TRUE);
        button->SetFaceColor(SKC_FILL_REST, kDialogFace, TRUE);
    }
    ReadLicense();
    return TRUE;
}

// The license lies next to the program, or in one of two product folders
// below it; in a language other than English, that language's own file
// beside license.txt comes first. A file another program holds open is
// skipped. The bytes go into the box as they are; the box shows them up to
// a zero byte.
void CLicenseDlg::ReadLicense()
{
    char own[32] = "";
    if (FrontLanguage() == Language::English || !LanguageFileName("license.txt", own, sizeof own))
        own[0] = '\0';
    const char* candidates[] = {
        own,
        "license.txt",
        "lumenprogram\\license.txt",
        "dornvaleprogram\\license.txt",
    };
    CFile file;
    bool opened = false;
    for (const char* name : candidates) {
        if (*name && file.OpenReadExclusive(GetModuleDir() + name)) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return;
    // A read that fails part-way shows nothing rather than a cut text.
    if (!file.ReadText(file.GetLength(), m_strLicense))
        m_strLicense.Empty();
    file.Close();
    m_strText = m_strLicense;
    UpdateData(FALSE);
}

bool CLicenseDlg::OnCommand(UINT nID, UINT nCode, HWND hCtl)
{
    if (nCode == BN_CLICKED && nID == IDC_LICENSE_AGREE) {
        m_bAgreed = 1;
        OnOK();
        return true;
    }
    if (nCode == BN_CLICKED && nID == IDC_LICENSE_CANCEL) {
        m_bAgreed = 0;
        OnOK();
        return true;
    }
    return CDialog::OnCommand(nID, nCode, hCtl);
}
