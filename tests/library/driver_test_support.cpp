#include "driver_test_support.h"

#include <fstream>

namespace halvik_test {

namespace {

constexpr const char *SETTINGS_VARIABLE = "HALVIK_INPOUT_SIM";

// The step through a plain function pointer avoids compiler warnings about unrelated function
// types. A name that is not exported gives null.
template <typename Entry>
Entry Resolve(HMODULE module, const char *name)
{
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

std::string Program_Dir()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, length);
    // Cuts at the last separator: C:\t\a.exe becomes C:\t.
    return dir.substr(0, dir.find_last_of("\\/"));
}

bool Driver_Loaded()
{
    return GetModuleHandleA(DRIVER_FILE) != nullptr;
}

Port_Log::Port_Log(const std::string &name) : path_(Program_Dir() + "\\" + name + ".log")
{
    // A log left by an earlier run would spoil the counts; if there is none, the failed delete
    // does not matter.
    DeleteFileA(path_.c_str());
}

Port_Log::~Port_Log()
{
    DeleteFileA(path_.c_str());
}

std::vector<std::string> Port_Log::Lines() const
{
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Port_Log::Port_Lines(size_t skip) const
{
    std::vector<std::string> ports;
    const std::vector<std::string> lines = Lines();
    for (size_t i = skip; i < lines.size(); ++i)
        if (lines[i].rfind("R ", 0) == 0 || lines[i].rfind("W ", 0) == 0)
            ports.push_back(lines[i]);
    return ports;
}

// Compares whole lines, so counting LOAD does not pick up UNLOAD.
int Port_Log::Count(const std::string &line) const
{
    int count = 0;
    for (const std::string &logged : Lines())
        count += logged == line;
    return count;
}

Standin_Settings::Standin_Settings(const std::string &settings)
{
    SetEnvironmentVariableA(SETTINGS_VARIABLE, settings.c_str());
}

Standin_Settings::~Standin_Settings()
{
    // Null removes the variable; an earlier value is not restored.
    SetEnvironmentVariableA(SETTINGS_VARIABLE, nullptr);
}

Held_Standin::Held_Standin() : module_(LoadLibraryA((Program_Dir() + "\\" + DRIVER_FILE).c_str()))
{
    if (module_ == nullptr)
        return;
    configure_ = Resolve<Sim_Configure_Fn>(module_, "Sim_Configure");
    reset_ = Resolve<Sim_Reset_Fn>(module_, "Sim_Reset");
    peek_ = Resolve<Sim_Peek_Register_Fn>(module_, "Sim_Peek_Register");
    bus_time_ = Resolve<Sim_Bus_Time_Us_Fn>(module_, "Sim_Bus_Time_Us");
    reset_();
}

Held_Standin::~Held_Standin()
{
    if (module_ != nullptr) {
        // Needs the module still loaded, so it precedes FreeLibrary.
        reset_();
        FreeLibrary(module_);
    }
}

}  // namespace halvik_test
