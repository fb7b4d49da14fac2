// The program entry. Compiled into the executable itself: the C runtime's
// reference to WinMain would not pull it out of a static library.
#include "WinApp.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    CWinAppEx* app = CWinAppEx::Current();
    if (app == nullptr || !app->InitInstance())
        return 0;
    return app->Run();
}
