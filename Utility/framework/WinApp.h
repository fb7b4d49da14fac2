// Application base: the one global application object, its title and its start-up hook.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinAppEx
{
public:
    // The flag is accepted for the familiar constructor shape; nothing here depends on it.
    explicit CWinAppEx(bool resourceSmartUpdate = false);
    virtual ~CWinAppEx();
    CWinAppEx(const CWinAppEx&) = delete;
    CWinAppEx& operator=(const CWinAppEx&) = delete;

    // Runs once from the program entry; returning false ends the program.
    virtual bool InitInstance();

    // Message loop for an application whose InitInstance leaves windows open.
    virtual int Run();

    // Caption of every message box of the program.
    const char* GetAppTitle() const { return m_appTitle.c_str(); }

    // The program stores no settings; kept so start-up reads as one sequence.
    void SetRegistryKey(const char* /*rootKey*/) {}

    // Nothing here hosts ActiveX controls; kept so start-up reads as one sequence.
    void EnableControlContainer() {}

    // The window the application is built around; owner of dialogs opened without a parent.
    CWnd* m_pMainWnd = nullptr;

    // The global application object, or null before it is constructed.
    static CWinAppEx* Current() { return s_current; }

private:
    std::string m_appTitle;
    static CWinAppEx* s_current;
};
