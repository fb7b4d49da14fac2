// Prints what gsensor.exe costs on top of the library at the stand-in's default bus
// timing (100 kHz):
//   dump: the command's time with the binding held, against 30 times the library's
//         measured byte-read time and against the modelled bus time; the binding's own
//         cost; the whole process;
//   watch --interval 0 --count 2000: achieved samples per second, one read of all three
//         axes a sample against --per-axis (three word reads), in this process and as a
//         program writing to a pipe, against the library's own read times and the bus;
//   capture --rate 800 --duration 30 in the stand-in's sequence mode: samples, samples
//         lost (gaps in the sequence and short of 30 s x 800), overruns, the share of
//         the bus its transactions took, and the CPU it used;
//   the time from process start to the first output line.
//   cli_bench [runs] [capture seconds]
#include <windows.h>

#include "Console.h"
#include "DumpCommand.h"
#include "WatchCommand.h"
#include "child_process.h"
#include "Halvik_Gsensor.h"
#include "LibrarySensorBus.h"
#include "inpout_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int DEFAULT_RUNS = 15;
constexpr int LIBRARY_TRANSACTIONS = 1000;
constexpr int DUMP_READS = 30;
constexpr int WATCH_SAMPLES = 2000;
constexpr double DUMP_GOAL = 1.05;
constexpr double WATCH_GOAL = 0.95;
constexpr double BLOCK_READ_GOAL = 1.5; // one read of all three against three word reads
constexpr double BUS_LIMIT_MS_PER_SAMPLE = 1.44;
constexpr double CAPTURE_RATE_HZ = 800;
constexpr int DEFAULT_CAPTURE_SECONDS = 30;
constexpr double FILETIME_TICKS_PER_US = 10;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double NowUs()
{
    static const double usPerTick = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return 1e6 / static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * usPerTick;
}

double MedianCallUs(const std::function<int32_t()>& call, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        const double before = NowUs();
        call();
        times.push_back(NowUs() - before);
    }
    return Median(times);
}

struct ProcessTimes
{
    double firstLineUs = -1; // from just before the program is started
    double exitUs = -1;
    std::string out;
    std::string err;
    DWORD exitCode = 0;
    double cpuUs = 0; // user and kernel time of the process
};

double FileTimeUs(const FILETIME& time)
{
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / FILETIME_TICKS_PER_US;
}

// Runs gsensor.exe with stdout and stderr on pipes, timing the first stdout line and the exit.
ProcessTimes RunProgram(const std::string& arguments)
{
    ProcessTimes times;
    const std::string program = halvik::process::OwnFolder() + "gsensor.exe";
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &security, 1 << 20);
    CreatePipe(&errRead, &errWrite, &security, 1 << 16);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    halvik::process::StartOptions options;
    options.arguments = arguments;
    options.output = outWrite;
    options.error = errWrite;
    halvik::process::ChildProcess process;
    const double start = NowUs();
    if (auto error = process.Start(program, {}, options)) {
        std::fprintf(stderr, "cli_bench: %s\n", error->c_str());
        std::exit(1);
    }
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        if (times.firstLineUs < 0 && std::string(buffer, got).find('\n') != std::string::npos)
            times.firstLineUs = NowUs() - start;
        times.out.append(buffer, got);
    }
    times.exitCode = process.WaitForExit(INFINITE).value_or(0);
    times.exitUs = NowUs() - start;
    FILETIME created, exited, kernel, user;
    if (GetProcessTimes(process.Handle(), &created, &exited, &kernel, &user))
        times.cpuUs = FileTimeUs(kernel) + FileTimeUs(user);
    while (ReadFile(errRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
        times.err.append(buffer, got);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return times;
}

// The library's exports with the binding left to the benchmark, so a command's own work is timed.
class HeldBindingBus : public LibrarySensorBus
{
public:
    bool Bind() override { return true; }
    void Release() override {}
};

double Mean(const std::vector<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

double SummaryRate(const std::string& err)
{
    const size_t at = err.rfind("failed reads, ");
    return at == std::string::npos ? 0 : std::atof(err.c_str() + at + 14);
}

// The number before `key` in capture's summary ("24000 samples", "1500 drains").
unsigned long long SummaryCount(const std::string& err, const std::string& key)
{
    const size_t line = err.rfind("gsensor: ");
    const size_t at = line == std::string::npos ? std::string::npos : err.find(" " + key, line);
    if (at == std::string::npos)
        return 0;
    size_t start = at;
    while (start > 0 && err[start - 1] >= '0' && err[start - 1] <= '9')
        --start;
    return std::strtoull(err.c_str() + start, nullptr, 10);
}

struct CaptureFigures
{
    unsigned long long samples = 0;
    unsigned long long gapSamples = 0; // missing between the first and the last sample taken
    unsigned long long mixed = 0;
};

// CSV lines "k,t_ms,x,y,z" of the stand-in's sequence: sample n has X = n's low 16 bits,
// Y = its high 16 bits, Z = X inverted.
CaptureFigures ReadSequence(const std::string& csv)
{
    CaptureFigures figures;
    std::istringstream lines(csv);
    std::string line;
    std::getline(lines, line);
    bool first = true;
    unsigned long long previous = 0;
    while (std::getline(lines, line)) {
        long long k = 0;
        double tMs = 0;
        int x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "%lld,%lf,%d,%d,%d", &k, &tMs, &x, &y, &z) != 5)
            continue;
        ++figures.samples;
        if ((z & 0xFFFF) != (~x & 0xFFFF))
            ++figures.mixed;
        const unsigned long long n = static_cast<unsigned long long>(x & 0xFFFF) |
                                     static_cast<unsigned long long>(y & 0xFFFF) << 16;
        if (!first && n > previous + 1)
            figures.gapSamples += n - previous - 1;
        previous = n;
        first = false;
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DEFAULT_RUNS;
    SetEnvironmentVariableA("HALVIK_INPOUT_SIM", nullptr); // the stand-in's defaults: 100 kHz
    if (Library_Initial() != 1 || InitAccelerometer() != GS_OK) {
        std::fprintf(stderr, "cli_bench: no stand-in bound (is inpoutx64.dll beside the program?)\n");
        return 1;
    }
    const auto busTimeUs = reinterpret_cast<Sim_Bus_Time_Us_Fn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("inpoutx64.dll"), "Sim_Bus_Time_Us")));
    if (busTimeUs == nullptr) {
        std::fprintf(stderr, "cli_bench: the bound inpoutx64.dll is not the stand-in\n");
        return 1;
    }
    const double modelByteReadUs = busTimeUs(SIM_BUS_BYTE_DATA_READ);
    const double modelWordReadUs = busTimeUs(SIM_BUS_WORD_DATA_READ);
    // Taken now: the stand-in is unloaded with the binding further on.
    const double modelBlockReadUs = busTimeUs(SIM_BUS_SAMPLE_BLOCK_READ);

    uint8_t byte = 0;
    int16_t sample = 0;
    MedianCallUs([&] { return G_Sensor_Read(0x2C, &byte); }, 50);
    const double byteReadUs = MedianCallUs([&] { return G_Sensor_Read(0x2C, &byte); }, LIBRARY_TRANSACTIONS);
    const double wordReadUs = MedianCallUs([&] { return G_Sensor_X_Axis(&sample); }, LIBRARY_TRANSACTIONS);

    // The dump command in this process, over the same exports the program calls.
    HeldBindingBus bus;
    std::ostringstream sink;
    const Console quiet{sink, sink};
    // Each dump is paired with 30 bare reads of the same registers just before it, so a
    // loaded machine slows both alike.
    std::vector<double> dumpUs, bareUs, pairRatios;
    for (int i = 0; i < runs * 4; ++i) {
        double before = NowUs();
        G_Sensor_Read(0, &byte);
        for (uint8_t reg = 29; reg <= 57; ++reg)
            G_Sensor_Read(reg, &byte);
        bareUs.push_back(NowUs() - before);
        sink.str("");
        before = NowUs();
        RunDump(bus, quiet, OutputFormat::Text, /*decode=*/false);
        dumpUs.push_back(NowUs() - before);
        pairRatios.push_back(dumpUs.back() / bareUs.back());
    }
    const double dumpCommandUs = Median(dumpUs);

    // Watch in this process, right after the reads it is compared with; the mean, not the
    // median, is what a rate depends on.
    std::vector<double> wordReads;
    for (int i = 0; i < 3 * WATCH_SAMPLES; ++i) {
        const double before = NowUs();
        G_Sensor_Y_Axis(&sample);
        wordReads.push_back(NowUs() - before);
    }
    WatchOptions watchOptions;
    watchOptions.intervalMs = 0;
    watchOptions.count = WATCH_SAMPLES;
    watchOptions.format = OutputFormat::Csv;
    watchOptions.perAxis = true;
    StopSignal never;
    std::ostringstream watchOut, watchErr;
    RunWatch(bus, Console{watchOut, watchErr}, watchOptions, never);
    const double inProcessPerAxisRate = SummaryRate(watchErr.str());
    for (int i = 0; i < 3 * WATCH_SAMPLES; ++i) {
        const double before = NowUs();
        G_Sensor_Z_Axis(&sample);
        wordReads.push_back(NowUs() - before);
    }
    const double meanWordReadUs = Mean(wordReads);

    int16_t x = 0, y = 0, z = 0;
    const double blockReadUs = MedianCallUs([&] { return G_Sensor_XYZ_Axes(&x, &y, &z); }, LIBRARY_TRANSACTIONS);
    watchOptions.perAxis = false;
    watchErr.str("");
    RunWatch(bus, Console{watchOut, watchErr}, watchOptions, never);
    const double inProcessWatchRate = SummaryRate(watchErr.str());

    std::vector<double> bindUs;
    for (int i = 0; i < runs; ++i) {
        Library_Release();
        const double before = NowUs();
        Library_Initial();
        bindUs.push_back(NowUs() - before);
    }
    Library_Release();

    std::vector<double> dumpProcessUs, versionProcessUs, firstLineReadUs, firstLineWatchUs;
    for (int i = 0; i < runs; ++i) {
        dumpProcessUs.push_back(RunProgram("dump").exitUs);
        versionProcessUs.push_back(RunProgram("--version").exitUs);
        firstLineReadUs.push_back(RunProgram("read 0").firstLineUs);
        firstLineWatchUs.push_back(RunProgram("watch --count 1 --format csv").firstLineUs);
    }
    std::vector<double> watchRates, perAxisRates;
    for (int i = 0; i < std::max(1, runs / 5); ++i) {
        const std::string watch = "watch --interval 0 --count " + std::to_string(WATCH_SAMPLES) + " --init --format csv";
        watchRates.push_back(SummaryRate(RunProgram(watch).err));
        perAxisRates.push_back(SummaryRate(RunProgram(watch + " --per-axis").err));
    }

    // Capture in sequence mode, where every lost or mixed sample shows.
    const int captureSeconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : DEFAULT_CAPTURE_SECONDS;
    SetEnvironmentVariableA("HALVIK_INPOUT_SIM", "sequence");
    const ProcessTimes capture = RunProgram("capture --rate 800 --duration " + std::to_string(captureSeconds) +
                                            " --format csv");
    SetEnvironmentVariableA("HALVIK_INPOUT_SIM", nullptr);
    const CaptureFigures captured = ReadSequence(capture.out);
    const double expectedSamples = CAPTURE_RATE_HZ * captureSeconds;
    const unsigned long long drains = SummaryCount(capture.err, "drains");
    const unsigned long long overruns = SummaryCount(capture.err, "overruns");
    const double captureBusUs = static_cast<double>(captured.samples) * modelBlockReadUs +
                                static_cast<double>(drains) * modelByteReadUs;

    const double dumpBudgetUs = DUMP_READS * byteReadUs;
    const double dumpRatio = dumpCommandUs / dumpBudgetUs;
    const double programWatchRate = Median(watchRates);
    const double programPerAxisRate = Median(perAxisRates);
    const double libraryPerAxisRate = 1e6 / (3 * wordReadUs);
    const double libraryWatchRate = 1e6 / blockReadUs;
    const double meanLibraryPerAxisRate = 1e6 / (3 * meanWordReadUs);
    const double busPerAxisRate = 1000.0 / BUS_LIMIT_MS_PER_SAMPLE;
    const double busWatchRate = 1e6 / modelBlockReadUs;
    const double perAxisRatio = inProcessPerAxisRate / libraryPerAxisRate;
    const double watchRatio = inProcessWatchRate / libraryWatchRate;
    const double blockGain = inProcessWatchRate / inProcessPerAxisRate;
    const double programBlockGain = programWatchRate / programPerAxisRate;

    std::printf("gsensor against the stand-in at its default bus timing (medians unless said)\n");
    std::printf("library: byte-data read %.1f us (model %.1f), word-data read %.1f us (model %.1f, mean %.1f), "
                "XYZ block read %.1f us (model %.1f)\n",
                byteReadUs, modelByteReadUs, wordReadUs, modelWordReadUs, meanWordReadUs, blockReadUs,
                modelBlockReadUs);
    std::printf("\ndump, %d register reads\n", DUMP_READS);
    std::printf("  command, binding held   %9.1f us\n", dumpCommandUs);
    std::printf("  30 bare reads beside it %9.1f us  ratio of each pair, median %.3f  goal <= %.2f: %s\n",
                Median(bareUs), Median(pairRatios), DUMP_GOAL, Median(pairRatios) <= DUMP_GOAL ? "met" : "missed");
    std::printf("  30 x library byte read  %9.1f us  ratio %.3f  goal <= %.2f: %s\n", dumpBudgetUs, dumpRatio,
                DUMP_GOAL, dumpRatio <= DUMP_GOAL ? "met" : "missed");
    std::printf("  30 x modelled bus time  %9.1f us  ratio %.3f\n", DUMP_READS * modelByteReadUs,
                dumpCommandUs / (DUMP_READS * modelByteReadUs));
    std::printf("  binding (Library_Initial loading inpoutx64.dll) %.1f us\n", Median(bindUs));
    std::printf("  whole process 'dump'    %9.1f us  ('--version' alone %.1f us)\n", Median(dumpProcessUs),
                Median(versionProcessUs));
    std::printf("\nwatch --interval 0 --count %d: one read of X, Y and Z a sample\n", WATCH_SAMPLES);
    std::printf("  command in this process %9.1f samples/s\n", inProcessWatchRate);
    std::printf("  program to a pipe      %9.1f samples/s (the program's own summary)\n", programWatchRate);
    std::printf("  1 / XYZ block read      %9.1f samples/s  ratio %.3f  goal >= %.2f: %s\n", libraryWatchRate,
                watchRatio, WATCH_GOAL, watchRatio >= WATCH_GOAL ? "met" : "missed");
    std::printf("  bus limit 1 / %.2f ms   %9.1f samples/s  ratio %.3f (program %.3f)\n",
                modelBlockReadUs / 1000, busWatchRate, inProcessWatchRate / busWatchRate,
                programWatchRate / busWatchRate);
    std::printf("  against --per-axis      ratio %.3f (program %.3f)  goal >= %.2f: %s\n", blockGain,
                programBlockGain, BLOCK_READ_GOAL, blockGain >= BLOCK_READ_GOAL ? "met" : "missed");
    std::printf("\nwatch --interval 0 --count %d --per-axis: three word reads a sample\n", WATCH_SAMPLES);
    std::printf("  command in this process %9.1f samples/s\n", inProcessPerAxisRate);
    std::printf("  program to a pipe      %9.1f samples/s (the program's own summary)\n", programPerAxisRate);
    std::printf("  1 / (3 x word read)     %9.1f samples/s  ratio %.3f  goal >= %.2f: %s\n", libraryPerAxisRate,
                perAxisRatio, WATCH_GOAL, perAxisRatio >= WATCH_GOAL ? "met" : "missed");
    std::printf("  1 / (3 x mean word read)%9.1f samples/s  ratio %.3f  (word reads timed around the run)\n",
                meanLibraryPerAxisRate, inProcessPerAxisRate / meanLibraryPerAxisRate);
    std::printf("  bus limit 1 / 1.44 ms   %9.1f samples/s  ratio %.3f (program %.3f)\n", busPerAxisRate,
                inProcessPerAxisRate / busPerAxisRate, programPerAxisRate / busPerAxisRate);
    std::printf("\ncapture --rate 800 --duration %d, sequence mode, one run (exit %lu)\n", captureSeconds,
                static_cast<unsigned long>(capture.exitCode));
    std::printf("  samples                 %9llu of %.0f\n", captured.samples, expectedSamples);
    std::printf("  lost                    %9llu in gaps, %.0f short of %.0f  goal 0: %s\n", captured.gapSamples,
                std::max(0.0, expectedSamples - static_cast<double>(captured.samples)), expectedSamples,
                captured.gapSamples == 0 && static_cast<double>(captured.samples) >= expectedSamples ? "met"
                                                                                                     : "missed");
    std::printf("  mixed                   %9llu\n", captured.mixed);
    std::printf("  overruns                %9llu  goal 0: %s  (%llu drains)\n", overruns,
                overruns == 0 ? "met" : "missed", drains);
    std::printf("  bus use                 %9.1f %%  (modelled time of its block and status reads)\n",
                100.0 * captureBusUs / (captureSeconds * 1e6));
    std::printf("  CPU                     %9.1f %% of a core  (%.2f s over %.2f s)\n",
                100.0 * capture.cpuUs / capture.exitUs, capture.cpuUs / 1e6, capture.exitUs / 1e6);
    std::printf("  summary: %s", capture.err.substr(capture.err.rfind("gsensor: ") == std::string::npos
                                                       ? capture.err.size()
                                                       : capture.err.rfind("gsensor: ")).c_str());
    std::printf("\nprocess start to first output line under Wine\n");
    std::printf("  read 0                  %9.1f ms\n", Median(firstLineReadUs) / 1000);
    std::printf("  watch (csv header)      %9.1f ms\n", Median(firstLineWatchUs) / 1000);
    return 0;
}
