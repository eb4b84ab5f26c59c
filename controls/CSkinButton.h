// The push button of every dialog: owner-drawn with up to two face bitmaps
// (hot and rest) drawn through a key mask, an optional caption, a colour
// fill or the parent's own pixels behind the face (see-through), a
// one-pixel 3-D edge while hot or pressed, and an optional own cursor.
// Clicks reach the dialog as the standard BN_CLICKED.
#pragma once
#include "framework/CBitmap.h"
#include "framework/CButton.h"
#include "framework/CMemoryDC.h"
#include "controls/SkinButtonLayout.h"

// A face bitmap, its size and its key mask (bit set where the face had the
// key colour; those face pixels are black after loading).
struct SkinFace {
    HBITMAP hImage;
    UINT cx;
    UINT cy;
    HBITMAP hKeyMask;
    COLORREF clrKey;
};

// Results of the setters.
enum : int {
    SKB_OK = 0,
    SKB_BADBITMAP = 1,   // a face's size cannot be read
    SKB_NOMASK = 2,      // a key mask cannot be built
    SKB_BADROLE = 3,     // colour role out of range
};

class CSkinButton : public CButton {
public:
    CSkinButton();
    ~CSkinButton() override;

    // Faces from the program's bitmap resources (low 16 bits of each ID).
    int LoadFaces(UINT nHotID, COLORREF clrHotKey, UINT nRestID, COLORREF clrRestKey);
    // Replaces both faces; the button owns the bitmaps from then on. No hot
    // face means no face at all; no rest face shows the hot one always.
    int SetFaces(HBITMAP hHot, COLORREF clrHotKey, HBITMAP hRest, COLORREF clrRestKey);
    // Paints the parent's pixels, captured at the next draw, behind the face.
    void SetSeeThrough(BOOL bRepaint);
    void ShowEdge(BOOL bShow);
    // Own cursor from a cursor resource; 0 removes it. FALSE when it
    // cannot be loaded.
    BOOL SetPointer(UINT nCursorID);
    int SetFaceColor(BYTE nRole, COLORREF clr, BOOL bRepaint);
    int ResetFaceColors(BOOL bRepaint);

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;

protected:
    virtual int PaintFill(HDC hdc, const RECT& rect);
    virtual int PaintEdge(HDC hdc, const RECT& rect);
    void PasteUnder(HDC hdc);
    void PaintFace(HDC hdc, BOOL bHasCaption, const RECT& rItem, RECT& rCaption, BOOL bPressed);
    void PaintCaption(HDC hdc, const CString& strText, RECT rCaption);

    // Makes the monochrome key mask of a face and blackens its key pixels.
    static HBITMAP BuildKeyMask(HBITMAP hImage, UINT cx, UINT cy, COLORREF clrKey);
    void ReleaseFaces(BOOL bDelete);

    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    BOOL m_bSeeThrough;
    BOOL m_bHot;
    BOOL m_bDown;
    BOOL m_bGrayed;
    COLORREF m_clrFace[4];
    BOOL m_bEdge;
    HCURSOR m_hPointer;
    SkinFace m_faceHot;
    SkinFace m_faceRest;
    // The parent's pixels behind the button, captured once (PasteUnder);
    // the bitmap is declared first so that it outlives its context.
    CBitmap m_bmpUnder;
    CMemoryDC m_dcUnder;

private:
    ButtonState State() const;
    ButtonLook Look() const { return LookOf(State()); }
    int StoreFace(SkinFace& face, HBITMAP hImage, COLORREF clrKey);
    void DropUnder();
    void TrackHot(WPARAM keys, POINT pt);
    void LeaveHot();
    void Repaint() { ::InvalidateRect(m_hWnd, nullptr, TRUE); }
};
