/*
 * Turns port log lines into bus events. A parser takes one line at a time, gathers the port writes
 * that set up a transaction and files it once a control write carries the start bit; what follows
 * goes to that transaction until the next set-up write or a load, unload or exit marker. The
 * describing functions then turn events into short texts that can be compared. A look at the log
 * file reads it again from its first byte and parses with a fresh parser, so no state carries over
 * between looks.
 */
#include "port_log.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace halvik::gui {

namespace {

constexpr unsigned kPortStatus = 0xE000;
constexpr unsigned kPortControl = 0xE002;
constexpr unsigned kPortCommand = 0xE003;
constexpr unsigned kPortAddress = 0xE004;
constexpr unsigned kPortData0 = 0xE005;
constexpr unsigned kPortData1 = 0xE006;
constexpr std::uint8_t kControlStartBit = 0x40;
constexpr std::uint8_t kStatusReset = 0xFF;

std::string Hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

// Set-up writes land in pending_; after the start, data reads and status writes other than 0xFF go
// to the event at current_. For instance W E000 FF, W E004 3A, W E003 2D, W E005 08, W E002 48
// files one event, described as "reset, write 2D=08". A set-up that is never started leaves no
// event, only its count in portAccesses.
class Parser {
public:
    void Line(const std::string &line) {
        char direction = 0;
        unsigned port = 0;
        unsigned value = 0;
        // Markers fail this scan: in LOAD, %c takes the L and %x then meets O, which is no hex
        // digit, so only one field is read.
        if (std::sscanf(line.c_str(), "%c %x %x", &direction, &port, &value) == 3 &&
            (direction == 'R' || direction == 'W')) {
            ++log_.portAccesses;
            if (direction == 'W') {
                Write(port, static_cast<std::uint8_t>(value));
            } else {
                Read(port, static_cast<std::uint8_t>(value));
            }
        } else if (line == "LOAD") {
            Marker(LogEvent::Kind::Load);
        } else if (line == "UNLOAD") {
            Marker(LogEvent::Kind::Unload);
        } else if (line == "EXIT") {
            Marker(LogEvent::Kind::Exit);
        } else if (line.rfind("OPEN ", 0) == 0) {
            LogEvent event;
            event.kind = LogEvent::Kind::Open;
            event.openResult = std::atoi(line.c_str() + 5);
            log_.events.push_back(event);
        }
    }

    // Moves the log out, so this has to be the last call on a parser.
    ParsedLog Result() { return std::move(log_); }

private:
    void Marker(LogEvent::Kind kind) {
        LogEvent event;
        event.kind = kind;
        log_.events.push_back(event);
        current_ = kNone;
    }

    // The started transaction whose tail the log is in, if any.
    BusTransaction *Current() {
        // The pointer leads into log_.events and holds only until the next push_back, which may
        // move the elements; current_ is an index for the same reason.
        return current_ != kNone && !settingUp_ ? &log_.events[current_].transaction : nullptr;
    }

    void Write(unsigned port, std::uint8_t value) {
        switch (port) {
        case kPortStatus:
            // 0xFF opens a new set-up even right after a transaction. Other values belong to the
            // tail and are dropped when there is none.
            if (value == kStatusReset) {
                SettingUp().statusResetBefore = true;
            } else if (BusTransaction *current = Current()) {
                current->statusWritesAfter.push_back(value);
            }
            break;
        case kPortAddress: SettingUp().address = value; break;
        case kPortCommand: SettingUp().command = value; break;
        case kPortData0: SettingUp().dataWritten = value; break;
        case kPortControl:
            // 0x48 and 0x4C both contain 0x40 and so start a transaction; a control write without
            // that bit changes nothing here.
            if ((value & kControlStartBit) != 0) {
                SettingUp().control = value;
                LogEvent event;
                event.transaction = pending_;
                log_.events.push_back(event);
                current_ = log_.events.size() - 1;
                // Cleared so that a field the next set-up leaves out stays empty instead of
                // keeping this transaction's value.
                pending_ = {};
                settingUp_ = false;
            }
            break;
        default: break;
        }
    }

    void Read(unsigned port, std::uint8_t value) {
        BusTransaction *current = Current();
        if (current == nullptr) {
            return;
        }
        // A repeated read of the same data port overwrites the earlier one, so the last value
        // stays.
        if (port == kPortData0) {
            current->data0Read = value;
        } else if (port == kPortData1) {
            current->data1Read = value;
        }
    }

    // The first set-up write ends the previous transaction's tail.
    BusTransaction &SettingUp() {
        settingUp_ = true;
        return pending_;
    }

    ParsedLog log_;
    BusTransaction pending_;
    static constexpr size_t kNone = static_cast<size_t>(-1);
    size_t current_ = kNone;  // index into log_.events
    bool settingUp_ = false;
};

}  // namespace

ParsedLog ParsePortLog(const std::vector<std::string> &lines) {
    Parser parser;
    for (const std::string &line : lines) {
        parser.Line(line);
    }
    return parser.Result();
}

// The register is not looked at, so a word read of another register counts too. An address that
// was never written compares unequal.
bool IsAxisRead(const BusTransaction &transaction) {
    return transaction.address == kAddressRead && transaction.control == kStartWordData;
}

std::string Describe(const LogEvent &event) {
    switch (event.kind) {
    case LogEvent::Kind::Load: return "LOAD";
    case LogEvent::Kind::Unload: return "UNLOAD";
    case LogEvent::Kind::Exit: return "EXIT";
    case LogEvent::Kind::Open: return "OPEN " + std::to_string(event.openResult);
    case LogEvent::Kind::Transaction: break;
    }
    const BusTransaction &t = event.transaction;
    const std::string command = t.command ? Hex(*t.command) : "??";
    std::string text;
    if (t.address == kAddressWrite && t.control == kStartByteData) {
        text = "write " + command + "=" + (t.dataWritten ? Hex(*t.dataWritten) : "??");
    } else if (t.address == kAddressRead && t.control == kStartByteData) {
        text = "read " + command;
    } else if (IsAxisRead(t)) {
        text = "read word " + command;
    } else {
        text = "transaction address " + (t.address ? Hex(*t.address) : "??") + " command " + command +
               " control " + Hex(t.control);
    }
    return t.statusResetBefore ? "reset, " + text : text;
}

std::vector<std::string> Describe(const std::vector<LogEvent> &events) {
    std::vector<std::string> texts;
    for (const LogEvent &event : events) {
        texts.push_back(Describe(event));
    }
    return texts;
}

std::vector<std::string> RegisterTraffic(const std::vector<LogEvent> &events) {
    std::vector<std::string> texts;
    for (const LogEvent &event : events) {
        if (event.kind == LogEvent::Kind::Transaction && !IsAxisRead(event.transaction)) {
            texts.push_back(Describe(event));
        }
    }
    return texts;
}

std::vector<std::string> PortLogFile::Lines() const {
    std::vector<std::string> lines;
    // The sharing flags let the program keep its log open for writing during the look. A file that
    // cannot be opened reads as an empty log.
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return lines;
    }
    std::string text;
    char chunk[65536];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
        text.append(chunk, got);
    }
    CloseHandle(file);
    size_t start = 0;
    // Text after the last newline is left out: "LOAD\r\nOPE" gives just "LOAD". Blank lines are
    // kept, so line counts taken as marks stay in step with the file.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

ParsedLog PortLogFile::Since(std::size_t mark) const {
    std::vector<std::string> lines = Lines();
    // A mark past the end would put the iterator below outside the vector; clamped, it gives an
    // empty result.
    if (mark > lines.size()) {
        mark = lines.size();
    }
    // Parsing starts afresh at the mark. If that falls inside a set-up, the writes before it are
    // lost and the transaction is filed without them.
    return ParsePortLog(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(mark), lines.end()));
}

}  // namespace halvik::gui
