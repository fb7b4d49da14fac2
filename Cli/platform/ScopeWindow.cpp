/*
 * Shows a scope session in a window and runs its message loop on the calling thread until the
 * window is destroyed. A timer marks the window for repainting; each paint has the session lay out
 * a frame, rasterises it into an off-screen bitmap, draws the texts over it and copies the result
 * to the screen. Keys act on the session and then ask for a repaint. A single WindowState, owned
 * by Show and reached through the window's user data, links the message handler to the session,
 * the stop signal and the clock.
 */
#include "ScopeWindow.h"

#include "PixelCanvas.h"
#include "ScopeFrameLayout.h"
#include "ScopeSaveName.h"

#include <windows.h>

#include <string>

namespace {

constexpr char CLASS_NAME[] = "HalvikGsensorScope";
constexpr char TITLE[] = "G-sensor scope";
constexpr int START_WIDTH = 960;
constexpr int START_HEIGHT = 540;
constexpr int MIN_WIDTH = 640;
constexpr int MIN_HEIGHT = 360;
constexpr UINT_PTR FRAME_TIMER = 1;
constexpr UINT FRAME_MS = 33;

// Lives on Show's stack for as long as the message loop runs. The three references are borrowed
// from Show's caller; the GDI handles are owned here and freed by ReleaseBuffer.
struct WindowState
{
    ScopeSession& session;
    StopSignal& stop;
    PacingClock& clock;
    ScopeFrameLayout layout;
    ScopeFrame frame;
    SystemWallClock wallClock;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the memory DC was created with; it is selected back before the DC is deleted.
    HGDIOBJ originalBitmap = nullptr;
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// The back buffer at the client area's size: a top-down 32-bit DIB section.
bool EnsureBuffer(WindowState& state, HDC target, int width, int height)
{
    // Frames of an unchanged size reuse the bitmap, so a new one is created only at the first
    // paint and after a resize.
    if (state.bitmap != nullptr && state.width == width && state.height == height)
        return true;
    if (state.memory == nullptr)
        state.memory = CreateCompatibleDC(target);
    if (state.memory == nullptr)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, so pixel row 0 is the top of the window.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The previous bitmap, its size and its pixels are still intact here; the caller just skips
    // drawing this frame.
    if (bitmap == nullptr)
        return false;
    // Selecting the new bitmap releases the old one from the DC, which GDI requires before the old
    // one can be deleted. The first time round, what comes out is the DC's original bitmap, which
    // is kept instead.
    HGDIOBJ previous = SelectObject(state.memory, bitmap);
    if (state.bitmap == nullptr)
        state.originalBitmap = previous;
    else
        DeleteObject(state.bitmap);
    state.bitmap = bitmap;
    state.pixels = static_cast<uint32_t*>(bits);
    state.width = width;
    state.height = height;
    return true;
}

void ReleaseBuffer(WindowState& state)
{
    if (state.memory != nullptr) {
        // Our bitmap must leave the DC before it is deleted below.
        if (state.originalBitmap != nullptr)
            SelectObject(state.memory, state.originalBitmap);
        DeleteDC(state.memory);
    }
    if (state.bitmap != nullptr)
        DeleteObject(state.bitmap);
    state.memory = nullptr;
    state.bitmap = nullptr;
}

void DrawTexts(const ScopeFrame& frame, HDC dc)
{
    HGDIOBJ originalFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    for (const FrameText& text : frame.texts) {
        SetTextColor(dc, RGB(text.colour.r, text.colour.g, text.colour.b));
        const UINT align = text.anchor == TextAnchor::Left ? TA_LEFT : text.anchor == TextAnchor::Right ? TA_RIGHT : TA_CENTER;
        // TA_NOUPDATECP makes TextOutA place text by the coordinates passed, not by a current
        // position that earlier text has moved.
        SetTextAlign(dc, align | TA_TOP | TA_NOUPDATECP);
        TextOutA(dc, text.x, text.y, text.text.c_str(), static_cast<int>(text.text.size()));
    }
    SelectObject(dc, originalFont);
}

void Paint(WindowState& state, HWND window)
{
    PAINTSTRUCT paint;
    HDC target = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // A minimised window has an empty client area, for which no bitmap can be made. BeginPaint and
    // EndPaint still run, because otherwise Windows would keep sending WM_PAINT.
    if (width > 0 && height > 0 && EnsureBuffer(state, target, width, height)) {
        state.session.LayOut(state.layout, width, height, state.clock.NowMs(), state.frame);
        GdiFlush(); // GDI is done with the bits before the rasteriser writes them
        PixelCanvas canvas(state.pixels, width, height);
        RasteriseFrame(state.frame, canvas);
        DrawTexts(state.frame, state.memory);
        BitBlt(target, 0, 0, width, height, state.memory, 0, 0, SRCCOPY);
    }
    EndPaint(window, &paint);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

LRESULT CALLBACK ScopeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer given to CreateWindowExA arrives with this message. Messages sent earlier find
    // no state and get the default handling below.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (state == nullptr)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize.x = MIN_WIDTH;
        limits->ptMinTrackSize.y = MIN_HEIGHT;
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // every pixel is painted from the back buffer
    case WM_SIZE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_TIMER:
        // The stop signal is polled here, so a request from another thread closes the window at
        // the next timer tick, on the thread that owns the window.
        if (state->stop.Requested())
            DestroyWindow(window);
        else
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        Paint(*state, window);
        return 0;
    case WM_KEYDOWN:
        switch (wParam) {
        case VK_SPACE:
            state->session.ToggleFreeze(state->clock.NowMs());
            break;
        // Letter keys arrive as the code of the capital letter, with or without Shift.
        case 'S':
            state->session.Save(state->wallClock, FileExists, state->clock.NowMs());
            break;
        case 'A':
            state->session.ToggleFit();
            break;
        case VK_ESCAPE:
            DestroyWindow(window);
            // Returns at once, since the window no longer exists to be repainted.
            return 0;
        default:
            return DefWindowProcA(window, message, wParam, lParam);
        }
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        // PostQuitMessage ends the loop in Show; the timer and the buffer go first, while the
        // state is still in use.
        KillTimer(window, FRAME_TIMER);
        ReleaseBuffer(*state);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

std::optional<std::string> ScopeWindow::Show(ScopeSession& session, StopSignal& stop, PacingClock& clock)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ScopeWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32512));     // IDI_APPLICATION
    windowClass.lpszClassName = CLASS_NAME;
    // The class is never unregistered, so a second Show in the same process finds it already
    // there, which is fine.
    if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return "the window class could not be registered (error " + std::to_string(GetLastError()) + ")";

    // The window keeps this object's address, so it must not go out of scope before the loop below
    // ends.
    WindowState state{session, stop, clock, {}, {}, {}};
    HWND window = CreateWindowExA(0, CLASS_NAME, TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  START_WIDTH, START_HEIGHT, nullptr, nullptr, instance, &state);
    if (window == nullptr)
        return "the window could not be created (error " + std::to_string(GetLastError()) + ")";
    SetTimer(window, FRAME_TIMER, FRAME_MS, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return std::nullopt;
}
