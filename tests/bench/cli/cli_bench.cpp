// Prints what gsensor.exe costs on top of the library at the stand-in's default bus
// timing (100 kHz):
//   dump: the command's time with the binding held, against 30 times the library's
//         measured byte-read time and against the modelled bus time; the binding's own
//         cost; the whole process;
//   watch --interval 0 --count 2000: achieved samples per second, in this process and
//         as a program writing to a pipe, against 1 / (3 x measured word-read time)
//         and against the bus limit 1 / 1.44 ms;
//   the time from process start to the first output line.
//   cli_bench [runs]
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
constexpr double BUS_LIMIT_MS_PER_SAMPLE = 1.44;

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
};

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
        RunDump(bus, quiet, OutputFormat::Text);
        dumpUs.push_back(NowUs() - before);
        pairRatios.push_back(dumpUs.back() / bareUs.back());
    }
    const double dumpCommandUs = Median(dumpUs);

    // Watch in this process, right after the word reads it is compared with; the mean,
    // not the median, is what a rate depends on.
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
    StopSignal never;
    std::ostringstream watchOut, watchErr;
    RunWatch(bus, Console{watchOut, watchErr}, watchOptions, never);
    const double inProcessWatchRate = SummaryRate(watchErr.str());
    for (int i = 0; i < 3 * WATCH_SAMPLES; ++i) {
        const double before = NowUs();
        G_Sensor_Z_Axis(&sample);
        wordReads.push_back(NowUs() - before);
    }
    const double meanWordReadUs = Mean(wordReads);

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
    std::vector<double> watchRates;
    for (int i = 0; i < std::max(1, runs / 5); ++i) {
        const ProcessTimes watch =
            RunProgram("watch --interval 0 --count " + std::to_string(WATCH_SAMPLES) + " --init --format csv");
        watchRates.push_back(SummaryRate(watch.err));
    }

    const double dumpBudgetUs = DUMP_READS * byteReadUs;
    const double dumpRatio = dumpCommandUs / dumpBudgetUs;
    const double programWatchRate = Median(watchRates);
    const double libraryWatchRate = 1e6 / (3 * wordReadUs);
    const double meanLibraryWatchRate = 1e6 / (3 * meanWordReadUs);
    const double busWatchRate = 1000.0 / BUS_LIMIT_MS_PER_SAMPLE;
    const double watchRatio = inProcessWatchRate / libraryWatchRate;

    std::printf("gsensor against the stand-in at its default bus timing (medians unless said)\n");
    std::printf("library: byte-data read %.1f us (model %.1f), word-data read %.1f us (model %.1f, mean %.1f)\n",
                byteReadUs, modelByteReadUs, wordReadUs, modelWordReadUs, meanWordReadUs);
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
    std::printf("\nwatch --interval 0 --count %d\n", WATCH_SAMPLES);
    std::printf("  command in this process %9.1f samples/s\n", inProcessWatchRate);
    std::printf("  program to a pipe      %9.1f samples/s (the program's own summary)\n", programWatchRate);
    std::printf("  1 / (3 x word read)     %9.1f samples/s  ratio %.3f  goal >= %.2f: %s\n", libraryWatchRate,
                watchRatio, WATCH_GOAL, watchRatio >= WATCH_GOAL ? "met" : "missed");
    std::printf("  1 / (3 x mean word read)%9.1f samples/s  ratio %.3f  (word reads timed around the run)\n",
                meanLibraryWatchRate, inProcessWatchRate / meanLibraryWatchRate);
    std::printf("  bus limit 1 / 1.44 ms   %9.1f samples/s  ratio %.3f (program %.3f)\n", busWatchRate,
                inProcessWatchRate / busWatchRate, programWatchRate / busWatchRate);
    std::printf("\nprocess start to first output line under Wine\n");
    std::printf("  read 0                  %9.1f ms\n", Median(firstLineReadUs) / 1000);
    std::printf("  watch (csv header)      %9.1f ms\n", Median(firstLineWatchUs) / 1000);
    return 0;
}
