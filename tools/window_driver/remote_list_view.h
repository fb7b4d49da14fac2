// Reading a list view that lives in another process. Its text messages carry
// pointers, so the item structure and the text buffer are placed in the
// owner's memory and copied back.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace halvik::ui {

class RemoteListView {
public:
    struct Column {
        std::string heading;
        int width = 0;
        int format = 0;
    };

    explicit RemoteListView(HWND listView);
    RemoteListView(const RemoteListView &) = delete;
    RemoteListView &operator=(const RemoteListView &) = delete;
    ~RemoteListView();

    bool Usable() const { return buffer_ != nullptr; }
    int RowCount() const;
    std::string CellText(int row, int column) const;
    std::vector<std::vector<std::string>> Rows(int columnCount) const;
    std::vector<Column> Columns() const;

private:
    std::string ReadRemoteText(size_t offset) const;

    HWND view_;
    HANDLE process_ = nullptr;
    char *buffer_ = nullptr;  // an address in the owner's memory
};

}  // namespace halvik::ui
