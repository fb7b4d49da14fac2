// The scope's drain thread: drains the stream every drain period into the session, numbers
// the samples on the device's clock (a loss moves k on by capture's estimate and flags a gap),
// marks the events it polls between drains, and after a bus failure tries the set-up again
// every period until the bus answers.
#pragma once

#include "PacingClock.h"
#include "ScopeEvents.h"
#include "ScopeSession.h"
#include "ScopeStream.h"

// Runs until the clock's stop request. `events` may be null.
void RunScopeDrainLoop(ScopeStream& stream, ScopeEventSource* events, ScopeSession& session, PacingClock& clock);
