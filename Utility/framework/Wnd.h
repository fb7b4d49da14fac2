// Non-owning holder of a window handle with the few window operations the program uses.
// <windows.h> renames SendMessage, SetWindowText, GetWindowText and MessageBox to their
// A forms; it does so for every user of these headers alike, so the names still match.
#pragma once

#include <windows.h>

#include <string>

class CWnd
{
public:
    CWnd() = default;
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND GetSafeHwnd() const { return m_hWnd; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }

    void SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text); }

    // The whole text, however long.
    std::string GetWindowText() const;

    bool IsIconic() const { return ::IsIconic(m_hWnd) != FALSE; }
    RECT GetClientRect() const;
    HMENU GetSystemMenu(bool revert) const { return ::GetSystemMenu(m_hWnd, revert ? TRUE : FALSE); }
    void SetIcon(HICON icon, bool big) { SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR timerId, UINT periodMs) { return ::SetTimer(m_hWnd, timerId, periodMs, nullptr); }

    HWND m_hWnd = nullptr;
};

// Paint context of one WM_PAINT: BeginPaint on construction, EndPaint on destruction.
class CPaintDC
{
public:
    explicit CPaintDC(CWnd& window) : m_window(window.GetSafeHwnd()), m_dc(BeginPaint(m_window, &m_paint)) {}
    ~CPaintDC() { EndPaint(m_window, &m_paint); }
    CPaintDC(const CPaintDC&) = delete;
    CPaintDC& operator=(const CPaintDC&) = delete;

    HDC GetSafeHdc() const { return m_dc; }

private:
    HWND m_window;
    PAINTSTRUCT m_paint{};
    HDC m_dc;
};
