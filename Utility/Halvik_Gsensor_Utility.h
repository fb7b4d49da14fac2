// The application: starts the main dialog modally and ends when it closes.
#pragma once

#include "WinApp.h"

class CHalvik_Gsensor_UtilityApp : public CWinAppEx
{
public:
    CHalvik_Gsensor_UtilityApp();
    ~CHalvik_Gsensor_UtilityApp() override = default;

    bool InitInstance() override;
};
