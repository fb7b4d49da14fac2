// Where a command writes: data on `out`, messages on `err`.
#pragma once

#include <ostream>
#include <string>

struct Console
{
    std::ostream& out;
    std::ostream& err;

    // One line on stderr, after the program's name.
    void Message(const std::string& text) const { err << "gsensor: " << text << std::endl; }
};

// A CSV field, quoted only when it has to be.
std::string CsvField(const std::string& text);
