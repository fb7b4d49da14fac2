/*
 * Copies cell and column texts out of another process's list view through one block allocated in
 * that process. Each query writes a request structure at the block's start, sends the message with
 * the block's remote address, then reads the answer back. Queries share that block, so one must
 * finish before the next starts.
 */
#include "remote_list_view.h"

#include "window_lookup.h"

#include <commctrl.h>

namespace halvik::ui {

namespace {

constexpr UINT kAnswerTimeoutMs = 10000;
constexpr size_t kBufferSize = 4096;
constexpr size_t kTextOffset = 1024;  // past the item or column structure
constexpr int kTextCapacity = 1024;

// Yields 0 when the window does not answer in time, so callers see no rows, no header or a failed
// query.
LRESULT Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs, &answer);
    return static_cast<LRESULT>(answer);
}

}  // namespace

RemoteListView::RemoteListView(HWND listView) : view_(listView) {
    // If opening or allocating fails, buffer_ stays null and Usable() reports false.
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, ProcessOf(listView));
    if (process_ != nullptr) {
        buffer_ = static_cast<char *>(
            VirtualAllocEx(process_, nullptr, kBufferSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    }
}

RemoteListView::~RemoteListView() {
    if (buffer_ != nullptr) {
        // Needs the process handle, so it comes before CloseHandle; MEM_RELEASE requires a size of
        // 0.
        VirtualFreeEx(process_, buffer_, 0, MEM_RELEASE);
    }
    if (process_ != nullptr) {
        CloseHandle(process_);
    }
}

int RemoteListView::RowCount() const { return static_cast<int>(Ask(view_, LVM_GETITEMCOUNT, 0, 0)); }

std::string RemoteListView::ReadRemoteText(size_t offset) const {
    char text[kTextCapacity] = {};
    SIZE_T copied = 0;
    // Reads one byte less than the local array, so its last zero always terminates the string.
    if (!ReadProcessMemory(process_, buffer_ + offset, text, sizeof text - 1, &copied)) {
        return {};
    }
    return text;
}

std::string RemoteListView::CellText(int row, int column) const {
    if (!Usable()) {
        return {};
    }
    LVITEMA item{};
    item.iSubItem = column;
    // This pointer is followed by the list view's process, so it must be an address valid there.
    item.pszText = buffer_ + kTextOffset;
    item.cchTextMax = kTextCapacity;
    const char empty = '\0';
    // The text is emptied first, so an unanswered request gives an empty string, not the previous
    // cell's text.
    if (!WriteProcessMemory(process_, buffer_, &item, sizeof item, nullptr) ||
        !WriteProcessMemory(process_, buffer_ + kTextOffset, &empty, 1, nullptr)) {
        return {};
    }
    Ask(view_, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(buffer_));
    return ReadRemoteText(kTextOffset);
}

std::vector<std::vector<std::string>> RemoteListView::Rows(int columnCount) const {
    std::vector<std::vector<std::string>> rows;
    const int count = RowCount();
    for (int row = 0; row < count; ++row) {
        std::vector<std::string> cells;
        for (int column = 0; column < columnCount; ++column) {
            // Without a usable buffer the rows are still counted, but their cells are empty.
            cells.push_back(CellText(row, column));
        }
        rows.push_back(cells);
    }
    return rows;
}

std::vector<RemoteListView::Column> RemoteListView::Columns() const {
    std::vector<Column> columns;
    HWND header = reinterpret_cast<HWND>(Ask(view_, LVM_GETHEADER, 0, 0));
    if (!Usable() || header == nullptr) {
        return columns;
    }
    const int count = static_cast<int>(Ask(header, HDM_GETITEMCOUNT, 0, 0));
    for (int index = 0; index < count; ++index) {
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.pszText = buffer_ + kTextOffset;
        column.cchTextMax = kTextCapacity;
        if (!WriteProcessMemory(process_, buffer_, &column, sizeof column, nullptr) ||
            !Ask(view_, LVM_GETCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer_))) {
            // Stops at the first failure, so the result may hold fewer columns than the header
            // reports.
            break;
        }
        LVCOLUMNA filled{};
        // Width and format come back in the remote structure, the heading in the text area.
        ReadProcessMemory(process_, buffer_, &filled, sizeof filled, nullptr);
        columns.push_back({ReadRemoteText(kTextOffset), filled.cx, filled.fmt});
    }
    return columns;
}

}  // namespace halvik::ui
