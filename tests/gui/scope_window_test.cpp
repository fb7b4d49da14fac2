// gsensor scope's window on the stand-in, driven from outside as a user would: it appears
// with its title at its starting size and draws the three traces, repaints at a new size,
// keeps its minimum size, saves the visible span on `s`, and puts the registers back when
// closed (read through a shared bus).
#include "child_process.h"
#include "inpout_sim.h"
#include "polling.h"
#include "window_lookup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

namespace halvik::gui {
namespace {

constexpr char kTitle[] = "G-sensor scope";
constexpr uint8_t kKeptRegisters[] = {0x2C, 0x38, 0x2D}; // BW_RATE, FIFO_CTL, POWER_CTL
// The plot's palette: X, Y, Z and the frame, as 0x00RRGGBB.
constexpr std::array<uint32_t, 3> kAxisColours = {0xd62728, 0x2ca02c, 0x1f77b4};
constexpr uint32_t kMarkColour = 0x9467bd;
constexpr uint32_t kFrameColour = 0x000000;
// The layout's margins below and beside the plot area.
constexpr int kPlotLeft = 64;
constexpr int kPlotBottomMargin = 52;

// The stand-in in this process, on the program's shared bus: it reads the registers without
// bus traffic.
class StandIn
{
public:
    StandIn() : module_(LoadLibraryA((process::OwnFolder() + "inpoutx64.dll").c_str()))
    {
        if (module_ != nullptr) {
            configure_ = Entry<Sim_Configure_Fn>("Sim_Configure");
            peek_ = Entry<Sim_Peek_Register_Fn>("Sim_Peek_Register");
        }
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    ~StandIn()
    {
        if (module_ != nullptr)
            FreeLibrary(module_);
    }

    bool Configure(const std::string& settings) const
    {
        return configure_ != nullptr && peek_ != nullptr && configure_(settings.c_str()) == 1;
    }
    std::vector<uint8_t> Registers() const
    {
        std::vector<uint8_t> values;
        for (uint8_t reg : kKeptRegisters)
            values.push_back(peek_(reg));
        return values;
    }

private:
    template <typename Function>
    Function Entry(const char* name) const
    {
        return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module_, name)));
    }

    HMODULE module_;
    Sim_Configure_Fn configure_ = nullptr;
    Sim_Peek_Register_Fn peek_ = nullptr;
};

// The window's client area as it is on the screen.
struct ClientPixels
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
    size_t Count(uint32_t colour) const
    {
        size_t count = 0;
        for (uint32_t pixel : pixels)
            count += (pixel & 0xFFFFFF) == colour ? 1 : 0;
        return count;
    }
};

ClientPixels Capture(HWND window)
{
    ClientPixels shot;
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    shot.width = client.right;
    shot.height = client.bottom;
    if (shot.width <= 0 || shot.height <= 0)
        return shot;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = shot.width;
    info.bmiHeader.biHeight = -shot.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ original = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, screen, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const uint32_t*>(bits);
    shot.pixels.assign(first, first + static_cast<size_t>(shot.width) * shot.height);
    SelectObject(memory, original);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return shot;
}

HWND FindScope(DWORD processId)
{
    for (HWND window : ui::TopLevelWindows(processId))
        if (IsWindowVisible(window) && ui::WindowText(window) == kTitle)
            return window;
    return nullptr;
}

// The plot's bottom edge: a row of the frame's colour from the plot's left edge on.
bool FrameBottomAt(const ClientPixels& shot, int y)
{
    if (y < 0 || y >= shot.height)
        return false;
    for (int x = kPlotLeft; x < shot.width - 20; x += 7)
        if (shot.At(x, y) != kFrameColour)
            return false;
    return true;
}

std::vector<std::string> SavedFiles(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((process::OwnFolder() + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(process::OwnFolder() + found.cFileName);
    while (FindNextFileA(search, &found) != 0);
    FindClose(search);
    return names;
}

TEST(ScopeWindow, DrawsResizesSavesAndPutsTheRegistersBack)
{
    for (const std::string& stale : SavedFiles("gsensor-scope-*"))
        DeleteFileA(stale.c_str());
    const std::string settings = "bus=scope-" + std::to_string(GetCurrentProcessId()) + ";rest=500,-500,900;no_noise";
    StandIn standIn;
    ASSERT_TRUE(standIn.Configure(settings));
    const std::vector<uint8_t> before = standIn.Registers();

    process::ChildProcess scope;
    const auto error = scope.Start(process::OwnFolder() + "gsensor.exe", {{"HALVIK_INPOUT_SIM", settings}},
                                   {"scope --rate 100 --span 5"});
    ASSERT_FALSE(error) << *error;
    HWND window = nullptr;
    ASSERT_TRUE(ui::WaitUntil([&] { return (window = FindScope(scope.Id())) != nullptr; }, 60000));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.right - outer.left, 960);
    EXPECT_EQ(outer.bottom - outer.top, 540);

    // All three traces, once samples have come.
    ClientPixels shot;
    const bool traces = ui::WaitUntil(
        [&] {
            shot = Capture(window);
            for (uint32_t colour : kAxisColours)
                if (shot.Count(colour) < 100)
                    return false;
            return true;
        },
        20000);
    EXPECT_TRUE(traces) << "X " << shot.Count(kAxisColours[0]) << ", Y " << shot.Count(kAxisColours[1]) << ", Z "
                        << shot.Count(kAxisColours[2]);
    EXPECT_TRUE(FrameBottomAt(shot, shot.height - kPlotBottomMargin));

    // A new size is painted at that size: the plot's bottom edge moves with the client area.
    SetWindowPos(window, nullptr, 0, 0, 800, 450, SWP_NOMOVE | SWP_NOZORDER);
    const bool repainted = ui::WaitUntil(
        [&] {
            shot = Capture(window);
            return shot.height < 450 && FrameBottomAt(shot, shot.height - kPlotBottomMargin) &&
                   shot.Count(kAxisColours[2]) >= 100;
        },
        10000);
    EXPECT_TRUE(repainted) << shot.width << " x " << shot.height;
    // Not below its minimum.
    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(window, &outer);
    EXPECT_GE(outer.right - outer.left, 640);
    EXPECT_GE(outer.bottom - outer.top, 360);

    // s, after at least 2 s of samples: the visible span as CSV (capture's columns) and SVG,
    // beside the program.
    Sleep(2000);
    PostMessageA(window, WM_KEYDOWN, 'S', 0);
    std::vector<std::string> saved;
    ASSERT_TRUE(ui::WaitUntil([&] { return (saved = SavedFiles("gsensor-scope-*.svg")).size() == 1; }, 10000));
    const std::vector<std::string> csv = SavedFiles("gsensor-scope-*.csv");
    ASSERT_EQ(csv.size(), 1u);
    std::ifstream rows(csv.front());
    std::string line;
    std::getline(rows, line);
    EXPECT_EQ(line, "k,t_ms,x,y,z");
    // Consecutive samples (nothing is lost at rest), at most the 5 s span at 100 Hz, and at
    // least the 2 s waited for.
    size_t count = 0;
    long long previous = -1;
    while (std::getline(rows, line)) {
        const long long k = std::stoll(line.substr(0, line.find(',')));
        if (previous >= 0) {
            EXPECT_EQ(k, previous + 1) << line;
        }
        previous = k;
        ++count;
    }
    EXPECT_GE(count, 200u);
    EXPECT_LE(count, 501u);
    rows.close();
    for (const std::string& file : SavedFiles("gsensor-scope-*"))
        DeleteFileA(file.c_str());

    PostMessageA(window, WM_CLOSE, 0, 0);
    const auto exitCode = scope.WaitForExit(30000);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_TRUE(*exitCode == 0 || *exitCode == 5) << *exitCode;
    EXPECT_EQ(standIn.Registers(), before);
}

// A fall on the stand-in with --events free_fall: the window marks it where the samples drop to 0 g.
TEST(ScopeWindow, MarksAFreeFallDuringADrop)
{
    const std::string settings =
        "bus=scopedrop-" + std::to_string(GetCurrentProcessId()) + ";rest=0,0,1000;no_noise;drop=0.5@2";
    StandIn standIn;
    ASSERT_TRUE(standIn.Configure(settings));

    // The device's reset values detect no fall: set thresholds as a user would, on the same bus.
    process::ChildProcess set;
    auto error = set.Start(process::OwnFolder() + "gsensor.exe", {{"HALVIK_INPOUT_SIM", settings}},
                           {"set free_fall_threshold=625mg free_fall_time=100ms"});
    ASSERT_FALSE(error) << *error;
    const auto setExit = set.WaitForExit(60000);
    ASSERT_TRUE(setExit.has_value());
    ASSERT_EQ(*setExit, 0);

    process::ChildProcess scope;
    error = scope.Start(process::OwnFolder() + "gsensor.exe", {{"HALVIK_INPOUT_SIM", settings}},
                        {"scope --rate 100 --span 5 --events free_fall"});
    ASSERT_FALSE(error) << *error;
    HWND window = nullptr;
    ASSERT_TRUE(ui::WaitUntil([&] { return (window = FindScope(scope.Id())) != nullptr; }, 60000));
    ClientPixels shot;
    const bool marked = ui::WaitUntil(
        [&] {
            shot = Capture(window);
            return shot.Count(kMarkColour) >= 100;
        },
        20000);
    EXPECT_TRUE(marked) << shot.Count(kMarkColour);

    PostMessageA(window, WM_CLOSE, 0, 0);
    const auto exitCode = scope.WaitForExit(30000);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_TRUE(*exitCode == 0 || *exitCode == 5) << *exitCode;
}

} // namespace
} // namespace halvik::gui
