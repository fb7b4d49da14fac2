// Input refused before the library is called: exit 2 with this one-line message.
#pragma once

#include <stdexcept>
#include <string>

class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};
