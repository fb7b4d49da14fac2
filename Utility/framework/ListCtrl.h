// Non-owning report-view list wrapper: each method sends one message and returns its result.
#pragma once

#include "Wnd.h"

#include <commctrl.h>

class CListCtrl : public CWnd
{
public:
    bool DeleteAllItems() { return SendMessage(LVM_DELETEALLITEMS) != FALSE; }

    // Heading and format only: no width, no sub-item index.
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT)
    {
        LVCOLUMNA item{};
        item.mask = LVCF_FMT | LVCF_TEXT;
        item.fmt = format;
        item.pszText = const_cast<char*>(heading);
        return static_cast<int>(SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)));
    }

    bool SetColumnWidth(int column, int widthPixels)
    {
        return SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(widthPixels, 0)) != FALSE;
    }

    // Text only; the view keeps its own copy.
    int InsertItem(int row, const char* text)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>(text);
        return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    }

    bool SetItemText(int row, int subItem, const char* text)
    {
        LVITEMA item{};
        item.iSubItem = subItem;
        item.pszText = const_cast<char*>(text);
        return SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != FALSE;
    }
};
