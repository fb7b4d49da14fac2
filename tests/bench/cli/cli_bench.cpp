// Prints what gsensor.exe costs on top of the library at the stand-in's default bus
// timing (100 kHz):
//   dump: in-process command time and whole-process wall time, against 30 times the
//         library's measured byte-read time and against the modelled bus time;
//   watch --interval 0 --count 2000: achieved samples per second against
//         1 / (3 x measured word-read time) and against the bus limit 1 / 1.44 ms;
//   the time from process start to the first output line.
//   cli_bench [runs]
#include <windows.h>

#include "Console.h"
#include "DumpCommand.h"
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

std::string OwnFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

struct ProcessTimes
{
    double firstLineUs = -1; // from just before CreateProcessA
    double exitUs = -1;
    std::string out;
    std::string err;
    DWORD exitCode = 0;
};

// Runs gsensor.exe with stdout and stderr on pipes, timing the first stdout line and the exit.
ProcessTimes RunProgram(const std::string& arguments)
{
    ProcessTimes times;
    const std::string folder = OwnFolder();
    const std::string program = folder + "gsensor.exe";
    std::string commandLine = "\"" + program + "\" " + arguments;
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &security, 1 << 20);
    CreatePipe(&errRead, &errWrite, &security, 1 << 16);
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    const double start = NowUs();
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        std::fprintf(stderr, "cli_bench: cannot start %s\n", program.c_str());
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
    WaitForSingleObject(process.hProcess, INFINITE);
    times.exitUs = NowUs() - start;
    while (ReadFile(errRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
        times.err.append(buffer, got);
    GetExitCodeProcess(process.hProcess, &times.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(outRead);
    CloseHandle(errRead);
    return times;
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
    LibrarySensorBus bus;
    std::ostringstream sink;
    const Console quiet{sink, sink};
    std::vector<double> dumpUs;
    for (int i = 0; i < runs * 4; ++i) {
        sink.str("");
        const double before = NowUs();
        RunDump(bus, quiet, OutputFormat::Text);
        dumpUs.push_back(NowUs() - before);
    }
    Library_Release();
    const double dumpCommandUs = Median(dumpUs);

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
    const double watchRate = Median(watchRates);
    const double libraryWatchRate = 1e6 / (3 * wordReadUs);
    const double busWatchRate = 1000.0 / BUS_LIMIT_MS_PER_SAMPLE;
    const double watchRatio = watchRate / libraryWatchRate;

    std::printf("gsensor.exe against the stand-in at its default bus timing; medians\n");
    std::printf("library: byte-data read %.1f us (model %.1f), word-data read %.1f us (model %.1f)\n", byteReadUs,
                modelByteReadUs, wordReadUs, modelWordReadUs);
    std::printf("\ndump, %d register reads\n", DUMP_READS);
    std::printf("  command in-process      %9.1f us  (bind, 30 reads, format, release)\n", dumpCommandUs);
    std::printf("  30 x library byte read  %9.1f us  ratio %.3f  goal <= %.2f: %s\n", dumpBudgetUs, dumpRatio,
                DUMP_GOAL, dumpRatio <= DUMP_GOAL ? "met" : "missed");
    std::printf("  30 x modelled bus time  %9.1f us  ratio %.3f\n", DUMP_READS * modelByteReadUs,
                dumpCommandUs / (DUMP_READS * modelByteReadUs));
    std::printf("  whole process 'dump'    %9.1f us  ('--version' alone %.1f us, difference %.1f us)\n",
                Median(dumpProcessUs), Median(versionProcessUs), Median(dumpProcessUs) - Median(versionProcessUs));
    std::printf("\nwatch --interval 0 --count %d\n", WATCH_SAMPLES);
    std::printf("  achieved                %9.1f samples/s (the program's own summary)\n", watchRate);
    std::printf("  1 / (3 x word read)     %9.1f samples/s  ratio %.3f  goal >= %.2f: %s\n", libraryWatchRate,
                watchRatio, WATCH_GOAL, watchRatio >= WATCH_GOAL ? "met" : "missed");
    std::printf("  bus limit 1 / 1.44 ms   %9.1f samples/s  ratio %.3f\n", busWatchRate, watchRate / busWatchRate);
    std::printf("\nprocess start to first output line under Wine\n");
    std::printf("  read 0                  %9.1f ms\n", Median(firstLineReadUs) / 1000);
    std::printf("  watch (csv header)      %9.1f ms\n", Median(firstLineWatchUs) / 1000);
    return 0;
}
