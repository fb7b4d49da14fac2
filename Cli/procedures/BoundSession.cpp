/*
 * Reports the binding result kept since construction, with a message on failure.
 */
#include "BoundSession.h"

#include "ResultText.h"

bool BoundSession::Ready(const Console& console) const
{
    if (!bound_)
        console.Message(NO_DRIVER_MESSAGE);
    return bound_;
}
