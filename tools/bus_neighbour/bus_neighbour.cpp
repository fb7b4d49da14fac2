// Another SMBus user for tests and demos. It loads the port-I/O stand-in from
// its own folder, joins a simulated bus and runs its own byte-data reads and
// writes to the EEPROM at slave 0x50, checking every value it reads, with or
// without the system-wide SMBus mutex around each transaction. Or it only
// takes the mutex, holds it and lets go (or dies holding it).
//
// It takes itself for the only writer of the EEPROM.
//
// Its output, one item a line, flushed as it goes:
//   mutex created | mutex opened     whether the mutex existed before
//   holding / released               around a --hold-ms hold
//   running                          the transactions have begun
//   hung in a port access            (the stand-in's, with --hang-in-access) it will not return
//   transactions N                   transactions run
//   failed N                         transactions the host did not complete
//   wrong_values N                   reads that returned another value than the EEPROM holds
//   eeprom_check ok | eeprom_check N differ
// Exit status 0 when it ran, 1 when it could not start, 2 on a wrong argument.
#include "child_process.h"
#include "eeprom_bus.h"
#include "inpout_sim.h"
#include "neighbour_options.h"
#include "smbus_host.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

using namespace halvik::neighbour;

namespace {

constexpr DWORD kMutexWaitMs = 10000;

// Each line goes out at once: a test reads it while the neighbour runs.
void Say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

template <typename Fn>
Fn Resolve(HMODULE module, const char *name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Small, fast and the same for the same seed.
class Random {
public:
    explicit Random(unsigned seed) : state_(seed != 0 ? seed : 0x9E3779B9u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};

// The mutex held around one transaction, when the neighbour honours it.
class Hold {
public:
    explicit Hold(HANDLE mutex) : mutex_(mutex) {
        if (mutex_ != nullptr) {
            const DWORD wait = WaitForSingleObject(mutex_, kMutexWaitMs);
            held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        }
    }
    ~Hold() {
        if (held_) {
            ReleaseMutex(mutex_);
        }
    }
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;
    bool TimedOut() const { return mutex_ != nullptr && !held_; }

private:
    HANDLE mutex_;
    bool held_ = false;
};

HANDLE OpenSmbusMutex() {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, halvik::tools::kSmbusMutexName);
    if (mutex == nullptr) {
        Say("mutex unavailable (error " + std::to_string(GetLastError()) + ")");
        return nullptr;
    }
    Say(GetLastError() == ERROR_ALREADY_EXISTS ? "mutex opened" : "mutex created");
    return mutex;
}

int HoldOnly(HANDLE mutex, const Options &options) {
    const DWORD wait = WaitForSingleObject(mutex, kMutexWaitMs);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
        Say("mutex not acquired");
        return 1;
    }
    Say("holding");
    Sleep(options.hold_ms.value_or(0));
    if (options.die_holding) {
        // Ends every thread with the mutex still owned: the system abandons it.
        ExitProcess(0);
    }
    ReleaseMutex(mutex);
    Say("released");
    return 0;
}

struct Tally {
    unsigned long transactions = 0;
    unsigned long failed = 0;
    unsigned long wrong_values = 0;
};

int RunTransactions(EepromBus &bus, HANDLE mutex, Sim_Peek_Eeprom_Fn peek, const Options &options) {
    // Where the EEPROM starts, read without bus traffic, then kept up to date
    // with every write of ours.
    std::array<uint8_t, 256> expected{};
    for (size_t offset = 0; offset < expected.size(); ++offset) {
        expected[offset] = peek(static_cast<uint8_t>(offset));
    }
    Random random(options.seed != 0 ? options.seed : GetCurrentProcessId());
    Tally tally;
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    const auto limit = static_cast<LONGLONG>(options.duration_s * static_cast<double>(frequency.QuadPart));
    Say("running");
    do {
        const uint32_t draw = random.Next();
        const auto offset = static_cast<uint8_t>(draw);
        const bool write = (draw >> 8) & 1;
        Outcome outcome;
        uint8_t value = 0;
        {
            const Hold hold(options.honour_lock ? mutex : nullptr);
            if (hold.TimedOut()) {
                outcome = Outcome::Busy;
            } else if (write) {
                value = static_cast<uint8_t>(draw >> 16);
                outcome = bus.WriteByte(offset, value);
            } else {
                outcome = bus.ReadByte(offset, value);
            }
        }
        ++tally.transactions;
        if (outcome != Outcome::Ok) {
            ++tally.failed;
            // Whether a failed write landed is unknown: look.
            expected[offset] = peek(offset);
        } else if (write) {
            expected[offset] = value;
        } else if (value != expected[offset]) {
            ++tally.wrong_values;
            expected[offset] = peek(offset);
        }
        QueryPerformanceCounter(&now);
    } while (now.QuadPart - start.QuadPart < limit);

    unsigned differ = 0;
    for (size_t offset = 0; offset < expected.size(); ++offset) {
        differ += peek(static_cast<uint8_t>(offset)) != expected[offset];
    }
    Say("transactions " + std::to_string(tally.transactions));
    Say("failed " + std::to_string(tally.failed));
    Say("wrong_values " + std::to_string(tally.wrong_values));
    Say(differ == 0 ? std::string("eeprom_check ok") : "eeprom_check " + std::to_string(differ) + " differ");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "bus_neighbour: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    HMODULE standin = LoadLibraryA((halvik::process::OwnFolder() + "inpoutx64.dll").c_str());
    if (standin == nullptr) {
        std::fprintf(stderr, "bus_neighbour: no inpoutx64.dll beside the program\n");
        return 1;
    }
    const auto configure = Resolve<Sim_Configure_Fn>(standin, "Sim_Configure");
    const auto peek = Resolve<Sim_Peek_Eeprom_Fn>(standin, "Sim_Peek_Eeprom");
    const auto out32 = Resolve<Out32Fn>(standin, "Out32");
    const auto inp32 = Resolve<Inp32Fn>(standin, "Inp32");
    if (configure == nullptr || peek == nullptr || out32 == nullptr || inp32 == nullptr) {
        std::fprintf(stderr, "bus_neighbour: inpoutx64.dll is not the stand-in\n");
        return 1;
    }
    if (!options->bus.empty() && configure(("bus=" + options->bus).c_str()) != 1) {
        std::fprintf(stderr, "bus_neighbour: cannot join bus %s\n", options->bus.c_str());
        return 1;
    }
    // Counted from here: the stand-in says "hung in a port access" when it gets there.
    if (options->hang_in_access &&
        configure(("hang_in_access=" + std::to_string(*options->hang_in_access)).c_str()) != 1) {
        std::fprintf(stderr, "bus_neighbour: the stand-in has no hang_in_access\n");
        return 1;
    }

    HANDLE mutex = options->honour_lock ? OpenSmbusMutex() : nullptr;
    if (options->hold_ms || options->die_holding) {
        return mutex != nullptr ? HoldOnly(mutex, *options) : 1;
    }
    EepromBus bus(out32, inp32);
    return RunTransactions(bus, mutex, peek, *options);
}
