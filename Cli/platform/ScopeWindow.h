// The scope's window: Win32 and GDI, double-buffered through a DIB section the portable
// rasteriser draws into, text by GDI on top, about 30 frames a second.
#pragma once

#include "ScopeDisplay.h"

class ScopeWindow : public ScopeDisplay
{
public:
    std::optional<std::string> Show(ScopeSession& session, StopSignal& stop, PacingClock& clock) override;
};
