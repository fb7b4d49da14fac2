// Message maps: a static table per dialog class of (message, control id, notification,
// handler), searched in order, then the base class's table. Each entry kind fixes its
// handler's signature, so a handler of the wrong shape does not compile.
#pragma once

#include <windows.h>

#include <cstddef>

class CDialog;

// Calls one handler; its result is what the dialog procedure returns for the message.
using MessageThunk = INT_PTR (*)(CDialog& dialog, WPARAM wParam, LPARAM lParam);

struct MessageEntry
{
    UINT message;
    UINT controlId;  // WM_COMMAND entries only
    UINT notifyCode; // WM_COMMAND entries only
    MessageThunk thunk;
};

struct MessageMap
{
    const MessageMap* base; // searched when no entry of this map matches; null ends the chain
    const MessageEntry* entries;
    size_t count;
};

// First entry for the message along the chain, or null when the message is not listed.
const MessageEntry* FindMessageEntry(const MessageMap& map, UINT message, WPARAM wParam);

// Entry makers for dialog class D.
template <class D>
class MessageMapEntries
{
public:
    // WM_SYSCOMMAND: void OnSysCommand(UINT commandId, LPARAM param)
    template <void (D::*Handler)(UINT, LPARAM)>
    static constexpr MessageEntry SysCommand() { return {WM_SYSCOMMAND, 0, 0, &CallSysCommand<Handler>}; }

    // WM_PAINT: void OnPaint()
    template <void (D::*Handler)()>
    static constexpr MessageEntry Paint() { return {WM_PAINT, 0, 0, &CallVoid<Handler>}; }

    // WM_QUERYDRAGICON: HICON OnQueryDragIcon(); the icon is the message's result
    template <HICON (D::*Handler)()>
    static constexpr MessageEntry QueryDragIcon() { return {WM_QUERYDRAGICON, 0, 0, &CallQueryDragIcon<Handler>}; }

    // WM_DESTROY: void OnDestroy()
    template <void (D::*Handler)()>
    static constexpr MessageEntry Destroy() { return {WM_DESTROY, 0, 0, &CallVoid<Handler>}; }

    // WM_TIMER: void OnTimer(UINT_PTR timerId)
    template <void (D::*Handler)(UINT_PTR)>
    static constexpr MessageEntry Timer() { return {WM_TIMER, 0, 0, &CallTimer<Handler>}; }

    // WM_COMMAND from a menu, accelerator or the dialog manager: void OnCommand()
    template <UINT CommandId, void (D::*Handler)()>
    static constexpr MessageEntry Command() { return {WM_COMMAND, CommandId, 0, &CallVoid<Handler>}; }

    // WM_COMMAND with BN_CLICKED from button ButtonId: void OnBnClicked...()
    template <UINT ButtonId, void (D::*Handler)()>
    static constexpr MessageEntry BnClicked() { return {WM_COMMAND, ButtonId, BN_CLICKED, &CallVoid<Handler>}; }

private:
    static D& Self(CDialog& dialog) { return static_cast<D&>(dialog); }

    template <void (D::*Handler)()>
    static INT_PTR CallVoid(CDialog& dialog, WPARAM, LPARAM)
    {
        (Self(dialog).*Handler)();
        return TRUE;
    }

    template <void (D::*Handler)(UINT, LPARAM)>
    static INT_PTR CallSysCommand(CDialog& dialog, WPARAM wParam, LPARAM lParam)
    {
        (Self(dialog).*Handler)(static_cast<UINT>(wParam), lParam);
        return TRUE;
    }

    template <HICON (D::*Handler)()>
    static INT_PTR CallQueryDragIcon(CDialog& dialog, WPARAM, LPARAM)
    {
        return reinterpret_cast<INT_PTR>((Self(dialog).*Handler)());
    }

    template <void (D::*Handler)(UINT_PTR)>
    static INT_PTR CallTimer(CDialog& dialog, WPARAM wParam, LPARAM)
    {
        (Self(dialog).*Handler)(static_cast<UINT_PTR>(wParam));
        return TRUE;
    }
};
