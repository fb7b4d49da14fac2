// The BusLockProbe over the machine's named objects.
#pragma once

#include "BusLockProbe.h"

class MutexBusLockProbe : public BusLockProbe
{
public:
    BusLockStatus Probe() override;
};
