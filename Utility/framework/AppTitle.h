// The application's title: the program file's name without directory and extension.
#pragma once

#include <string>
#include <string_view>

std::string AppTitleFromModulePath(std::string_view modulePath);
