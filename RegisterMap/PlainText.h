// Text rules the register map and the programs share: names match in any case, and a
// message quotes what the user wrote the same way everywhere.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

inline bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// 'text', as messages show the user's input.
inline std::string Quoted(std::string_view text)
{
    return "'" + std::string(text) + "'";
}
