// Prints the time to draw one scope frame at the heaviest setting: 800 Hz, a 60 s span
// (48,000 samples in view), into a 1920 x 1080 memory bitmap. Goal: under 5 ms. The frame is
// laid out (decimation included) and rasterised; the window adds its text on top.
#include "PixelCanvas.h"
#include "ScopeFrameLayout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#endif

namespace {

constexpr double RATE_HZ = 800;
constexpr double SPAN_S = 60;
constexpr int WIDTH = 1920;
constexpr int HEIGHT = 1080;
constexpr int FRAMES = 300;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// This thread's CPU time: on a machine shared with other work the wall times above also hold
// the waits for a core.
double ThreadCpuMs()
{
#ifdef _WIN32
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    if (GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user) == 0)
        return 0;
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
#endif
}

void Report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("%-28s median %7.3f ms  mean %7.3f ms  95%% %7.3f ms  worst %7.3f ms\n", what, times[times.size() / 2],
                sum / static_cast<double>(times.size()), times[times.size() * 95 / 100], times.back());
}

} // namespace

int main()
{
    // A tilting device with noise and a shake now and then: every column has a spread to draw.
    ScopeHistory history(ScopeHistoryCapacity(SPAN_S, RATE_HZ));
    std::mt19937 random(42);
    std::normal_distribution<double> noise(0, 4);
    const auto sample = [&](uint64_t k) {
        const double t = static_cast<double>(k) / RATE_HZ;
        const double shake = (k / 4000) % 3 == 0 ? 200 * std::sin(t * 90) : 0;
        ScopeSample s;
        s.k = k;
        s.xyz = {static_cast<int16_t>(std::lround(256 * std::sin(t / 3) + noise(random) + shake)),
                 static_cast<int16_t>(std::lround(80 * std::cos(t / 5) + noise(random))),
                 static_cast<int16_t>(std::lround(256 * std::cos(t / 3) + noise(random) - shake))};
        return s;
    };
    uint64_t k = 0;
    for (; k < history.Capacity(); ++k)
        history.Push(sample(k));
    history.Mark({k - 1000, "free_fall"});

    ScopeView view;
    view.rateHz = RATE_HZ;
    view.spanS = SPAN_S;
    view.format.rangeG = 2;
    view.format.fullResolution = true;
    std::vector<uint32_t> pixels(static_cast<size_t>(WIDTH) * HEIGHT);
    PixelCanvas canvas(pixels.data(), WIDTH, HEIGHT);
    ScopeFrameLayout layout;
    ScopeFrame frame;

    std::vector<double> layoutMs;
    std::vector<double> rasterMs;
    std::vector<double> frameMs;
    double cpuMs = 0;
    for (int i = 0; i < FRAMES; ++i) {
        // A drain's worth of new samples between frames, as at 30 frames a second.
        for (int n = 0; n < 27; ++n, ++k)
            history.Push(sample(k));
        view.endK = static_cast<double>(k);
        view.fitToData = i % 2 == 1;
        const double cpuStart = ThreadCpuMs();
        const Clock::time_point start = Clock::now();
        layout.LayOut(history, view, "800 Hz  |  status", WIDTH, HEIGHT, frame);
        const Clock::time_point laidOut = Clock::now();
        RasteriseFrame(frame, canvas);
        const Clock::time_point drawn = Clock::now();
        cpuMs += ThreadCpuMs() - cpuStart;
        layoutMs.push_back(Ms(laidOut - start));
        rasterMs.push_back(Ms(drawn - laidOut));
        frameMs.push_back(Ms(drawn - start));
    }
    std::printf("scope frame: %.0f Hz, %.0f s span (%zu samples kept), %d x %d, %d frames, %zu lines a frame\n",
                RATE_HZ, SPAN_S, history.Size(), WIDTH, HEIGHT, FRAMES, frame.lines.size());
    Report("layout (with decimation)", layoutMs);
    Report("rasterise", rasterMs);
    Report("whole frame (goal < 5 ms)", frameMs);
    std::printf("whole frame, CPU time of the drawing thread: mean %.3f ms\n", cpuMs / FRAMES);
    return 0;
}
