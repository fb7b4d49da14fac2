// The scope's window, behind an interface: the command and its tests need no Windows header.
#pragma once

#include "PacingClock.h"
#include "ScopeSession.h"
#include "StopSignal.h"

#include <optional>
#include <string>

class ScopeDisplay
{
public:
    virtual ~ScopeDisplay() = default;

    // Shows the session until the window is closed or `stop` is requested; why not, when no
    // window could be made. `clock` is the one the drains are timed by.
    virtual std::optional<std::string> Show(ScopeSession& session, StopSignal& stop, PacingClock& clock) = 0;
};
