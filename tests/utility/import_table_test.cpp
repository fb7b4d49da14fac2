// The program's import table, parsed from the PE file: what it takes from the sensor library.
#include "utility_executable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Imports = std::map<std::string, std::vector<std::string>>; // lower-case DLL name -> function names

// Reads structures straight from the file's bytes, without loading the image. The tables hold
// addresses relative to the loaded image, so each one goes through Offset to become a file
// position before At or String reads there.
class PeFile
{
public:
    // A file that cannot be opened leaves m_bytes empty, so the first read throws. The NT headers
    // must be in place before any call of Offset, which finds the section table through them.
    explicit PeFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const auto dos = At<IMAGE_DOS_HEADER>(0);
        if (dos.e_magic != IMAGE_DOS_SIGNATURE)
            throw std::runtime_error("no MZ header");
        m_ntOffset = static_cast<size_t>(dos.e_lfanew);
        m_nt = At<IMAGE_NT_HEADERS64>(m_ntOffset);
        if (m_nt.Signature != IMAGE_NT_SIGNATURE || m_nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
            throw std::runtime_error("not a PE32+ image");
    }

    Imports ReadImports() const
    {
        Imports imports;
        const IMAGE_DATA_DIRECTORY directory = m_nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        // The descriptor array stores no count; an entry whose Name is zero ends it, and the thunk
        // list below ends the same way with a zero entry.
        for (size_t at = Offset(directory.VirtualAddress);; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto descriptor = At<IMAGE_IMPORT_DESCRIPTOR>(at);
            if (descriptor.Name == 0)
                break;
            std::string dll = String(Offset(descriptor.Name));
            // Windows ignores case in DLL names, so the keys are lowered and the tests can look
            // them up in one spelling.
            std::transform(dll.begin(), dll.end(), dll.begin(), [](unsigned char c) { return std::tolower(c); });
            std::vector<std::string>& functions = imports[dll];
            // The original thunk list names the functions. When a descriptor has none, the first
            // thunk list, which in the file can hold the same entries, takes its place.
            const DWORD thunks = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
            for (size_t thunk = Offset(thunks);; thunk += sizeof(ULONGLONG)) {
                const auto entry = At<ULONGLONG>(thunk);
                if (entry == 0)
                    break;
                // The top bit marks an import by ordinal, which has no name: ordinal 12 is listed
                // as "#12".
                if ((entry & IMAGE_ORDINAL_FLAG64) != 0)
                    functions.push_back("#" + std::to_string(entry & 0xFFFF));
                else
                    functions.push_back(String(Offset(static_cast<DWORD>(entry)) + sizeof(WORD))); // past the hint
            }
        }
        return imports;
    }

private:
    // Copies the value out, since a structure in the file need not be aligned for its type.
    template <class T>
    T At(size_t offset) const
    {
        if (offset + sizeof(T) > m_bytes.size())
            throw std::runtime_error("read past the end of the file");
        T value;
        std::memcpy(&value, m_bytes.data() + offset, sizeof(T));
        return value;
    }

    std::string String(size_t offset) const
    {
        std::string text;
        for (char c = At<char>(offset); c != '\0'; c = At<char>(++offset))
            text.push_back(c);
        return text;
    }

    // Finds the section that contains the address and keeps the distance from its start. With a
    // section at address 0x3000 stored at 0x1A00, address 0x3010 gives file offset 0x1A10.
    size_t Offset(DWORD rva) const
    {
        const size_t sections = m_ntOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + m_nt.FileHeader.SizeOfOptionalHeader;
        for (WORD i = 0; i < m_nt.FileHeader.NumberOfSections; ++i) {
            const auto section = At<IMAGE_SECTION_HEADER>(sections + i * sizeof(IMAGE_SECTION_HEADER));
            const DWORD extent = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + extent)
                return section.PointerToRawData + (rva - section.VirtualAddress);
        }
        throw std::runtime_error("address outside every section");
    }

    std::vector<char> m_bytes;
    size_t m_ntOffset = 0;
    IMAGE_NT_HEADERS64 m_nt{};
};

TEST(ImportTable, TakesExactlyTheEightOperationsFromTheSensorLibrary)
{
    const Imports imports = PeFile(UtilityExecutablePath()).ReadImports();
    ASSERT_EQ(imports.count("halvik_gsensor.dll"), 1u);
    // Sorted because the order in the import table is the linker's choice. The comparison is of
    // the whole list, so an additional import fails the test as much as a missing one.
    std::vector<std::string> functions = imports.at("halvik_gsensor.dll");
    std::sort(functions.begin(), functions.end());
    EXPECT_EQ(functions, (std::vector<std::string>{"G_Sensor_Read", "G_Sensor_Write", "G_Sensor_X_Axis",
                                                   "G_Sensor_Y_Axis", "G_Sensor_Z_Axis", "InitAccelerometer",
                                                   "Library_Initial", "Library_Release"}));
}

TEST(ImportTable, LeavesThePortDriverLibraryToTheSensorLibrary)
{
    const Imports imports = PeFile(UtilityExecutablePath()).ReadImports();
    EXPECT_EQ(imports.count("inpoutx64.dll"), 0u);
    EXPECT_EQ(imports.count("inpout32.dll"), 0u);
}

} // namespace
