// The on-screen test dialogs: a template's three buttons bound to probe
// buttons and configured as a setup says, at a known screen position, on a
// skinned dialog base or a plain dialog.
#pragma once
#include "skin/CSkinDialog.h"
#include "tests/skin/SkinGuiSupport.h"
#include "tests/skin/SkinProbe.h"

#include <atomic>
#include <string>
#include <type_traits>

namespace skintest {

// One button: where it goes and what it is given. Faces are loaded when
// hot is set; colours are set when not CLR_INVALID.
struct ButtonSetup {
    RECT rect = {0, 0, 0, 0};        // client coordinates; empty: hidden
    UINT hot = 0;
    UINT rest = 0;
    bool seeThrough = false;
    bool edge = true;
    UINT pointer = 0;
    COLORREF fillHot = CLR_INVALID;
    COLORREF fillRest = CLR_INVALID;
    COLORREF textHot = CLR_INVALID;
    HFONT font = nullptr;            // null: the dialog's font
};

struct DialogSetup {
    UINT nTemplate = 0;
    UINT ids[3] = {0, 0, 0};
    std::string skin;                // skinned base only
    POINT pos = {100, 100};          // screen position of the window
    SIZE size = {0, 0};              // 0 x 0: as the template or the skin makes it
    COLORREF back = CLR_INVALID;     // plain base only: background colour
    ButtonSetup buttons[3];
};

// Sent to a test dialog: answers with its thread's cursor (GetCursor).
constexpr UINT kQueryCursor = WM_APP + 7;

template <class Base>
class TestDialog : public Base {
public:
    TestDialog(const DialogSetup& setup, DialogProbe& probe)
        : Base(setup.nTemplate, nullptr), m_setup(setup), m_probe(probe) {}

    ProbeButton m_btn[3];
    std::atomic<COLORREF> m_clrBack{CLR_INVALID};
    // Written before the window is published through the probe.
    SIZE m_sizeBefore = {0, 0};
    SIZE m_sizeAfter = {0, 0};
    BOOL m_bWasSkinned = FALSE;
    std::string m_strPathKept;

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        for (int i = 0; i < 3; ++i)
            DDX_Control(pDX, static_cast<int>(m_setup.ids[i]), m_btn[i]);
    }

    BOOL OnInitDialog() override
    {
        m_sizeBefore = WindowSize();
        m_clrBack = m_setup.back;
        if constexpr (std::is_base_of_v<CSkinDialog, Base>) {
            this->LoadSkin(m_setup.skin.c_str());
            m_bWasSkinned = this->m_bSkinned;
            m_strPathKept = this->m_strSkinPath.c_str();
        } else {
            Base::OnInitDialog();
        }
        m_sizeAfter = WindowSize();
        for (int i = 0; i < 3; ++i)
            Configure(m_btn[i], m_setup.buttons[i]);
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (!m_setup.size.cx)
            flags |= SWP_NOSIZE;
        SetWindowPos(this->m_hWnd, nullptr, m_setup.pos.x, m_setup.pos.y, m_setup.size.cx, m_setup.size.cy, flags);
        m_probe.hWnd = this->m_hWnd;
        return TRUE;
    }

    bool OnCommand(UINT nID, UINT nCode, HWND hCtl) override
    {
        for (int i = 0; i < 3; ++i) {
            if (nID == m_setup.ids[i] && nCode == BN_CLICKED)
                ++m_probe.clicked[i];
        }
        if (nCode == BN_DOUBLECLICKED)
            ++m_probe.doubleClicked;
        return Base::OnCommand(nID, nCode, hCtl);
    }

    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (msg == kQueryCursor) {
            result = reinterpret_cast<LRESULT>(GetCursor());
            return true;
        }
        if (msg == WM_ERASEBKGND && m_clrBack.load() != CLR_INVALID) {
            RECT rc;
            GetClientRect(this->m_hWnd, &rc);
            HBRUSH hBrush = CreateSolidBrush(m_clrBack.load());
            FillRect(reinterpret_cast<HDC>(wParam), &rc, hBrush);
            DeleteObject(hBrush);
            result = 1;
            return true;
        }
        return Base::OnMessage(msg, wParam, lParam, result);
    }

private:
    SIZE WindowSize() const
    {
        RECT r;
        GetWindowRect(this->m_hWnd, &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    static void Configure(ProbeButton& b, const ButtonSetup& s)
    {
        if (IsRectEmpty(&s.rect)) {
            b.ShowWindow(SW_HIDE);
            return;
        }
        if (s.hot)
            b.LoadFaces(s.hot, kRed, s.rest, kRed);
        if (s.fillHot != CLR_INVALID)
            b.SetFaceColor(SKC_FILL_HOT, s.fillHot, TRUE);
        if (s.fillRest != CLR_INVALID)
            b.SetFaceColor(SKC_FILL_REST, s.fillRest, TRUE);
        if (s.textHot != CLR_INVALID)
            b.SetFaceColor(SKC_TEXT_HOT, s.textHot, TRUE);
        if (s.seeThrough)
            b.SetSeeThrough(TRUE);
        b.ShowEdge(s.edge);
        if (s.pointer)
            b.SetPointer(s.pointer);
        if (s.font)
            b.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
        b.MoveWindow(s.rect.left, s.rect.top, s.rect.right - s.rect.left, s.rect.bottom - s.rect.top, TRUE);
    }

    const DialogSetup m_setup;
    DialogProbe& m_probe;
};

using SkinTestDlg = TestDialog<CSkinDialog>;
using PlainTestDlg = TestDialog<CDialog>;

}  // namespace skintest
