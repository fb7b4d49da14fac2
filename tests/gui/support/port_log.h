// The stand-in's port log read back as what the bus saw: SMBus transactions in
// order, with the load, unload, exit and driver-open markers between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halvik::gui {

inline constexpr std::uint8_t kAddressWrite = 0x3A;
inline constexpr std::uint8_t kAddressRead = 0x3B;
inline constexpr std::uint8_t kStartByteData = 0x48;
inline constexpr std::uint8_t kStartWordData = 0x4C;

// One transaction: the port writes that set it up and started it, and what
// went through the ports after the start until the next one was set up.
struct BusTransaction {
    bool statusResetBefore = false;  // 0xFF written to the status port while setting it up
    std::optional<std::uint8_t> address;
    std::optional<std::uint8_t> command;
    std::optional<std::uint8_t> dataWritten;
    std::uint8_t control = 0;
    std::vector<std::uint8_t> statusWritesAfter;  // acknowledgements and flag clears
    std::optional<std::uint8_t> data0Read;
    std::optional<std::uint8_t> data1Read;
};

struct LogEvent {
    enum class Kind { Load, Unload, Exit, Open, Transaction };
    Kind kind = Kind::Transaction;
    int openResult = 0;
    BusTransaction transaction;
};

struct ParsedLog {
    std::vector<LogEvent> events;
    std::size_t portAccesses = 0;  // every R and W line, inside transactions or not
};

ParsedLog ParsePortLog(const std::vector<std::string> &lines);

bool IsAxisRead(const BusTransaction &transaction);

// "LOAD", "UNLOAD", "EXIT", "OPEN 1", "write 2D=0A", "read 2D", "read word 32",
// with "reset, " in front of a transaction set up after a status reset.
std::string Describe(const LogEvent &event);
std::vector<std::string> Describe(const std::vector<LogEvent> &events);

// The transactions other than the axis reads of the timer, described.
std::vector<std::string> RegisterTraffic(const std::vector<LogEvent> &events);

// The port log file as the running program has written it so far.
class PortLogFile {
public:
    explicit PortLogFile(std::string path) : path_(std::move(path)) {}

    const std::string &Path() const { return path_; }

    // Complete lines only: a line still being written is left for the next look.
    std::vector<std::string> Lines() const;

    // A place in the log to look from later.
    std::size_t Mark() const { return Lines().size(); }
    ParsedLog Since(std::size_t mark) const;
    ParsedLog All() const { return Since(0); }

private:
    std::string path_;
};

}  // namespace halvik::gui
