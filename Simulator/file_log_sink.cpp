#include "file_log_sink.h"

#include <windows.h>

#include <string>

namespace halvik::sim {

namespace {

class FileLogSink final : public LogSink {
public:
    explicit FileLogSink(HANDLE file) : file_(file) {}
    ~FileLogSink() override { CloseHandle(file_); }
    FileLogSink(const FileLogSink&) = delete;
    FileLogSink& operator=(const FileLogSink&) = delete;

    void write_line(std::string_view line) override {
        std::string text(line);
        text += '\n';
        DWORD written = 0;
        // Unbuffered: each line is in the file when this returns.
        WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    }

private:
    HANDLE file_;
};

}  // namespace

std::unique_ptr<LogSink> open_file_log_sink(const std::string& path) {
    // Append-only access keeps lines whole even if another writer shares the file.
    const HANDLE file = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return std::make_unique<FileLogSink>(file);
}

}  // namespace halvik::sim
