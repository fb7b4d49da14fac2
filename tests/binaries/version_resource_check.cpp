// Reads back the version resource of one of our binaries, as Explorer's
// properties page does, and compares it with the project version.
// Usage: version_resource_check FILE VERSION app|dll
// FILE is looked up in the current folder; VERSION has four numbers.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks one file's version block against what the command line asks for. The whole block is
// loaded once into a buffer, and both main and Text query pointers into that buffer, so it has to
// outlive each use of them. Mismatches go through Expect into this counter, which decides between
// exit codes 0 and 1, while bad arguments end with 2 before the file is touched.
int failures = 0;

// A mismatch is printed and counted but does not stop the run, so one run lists every field that
// is wrong.
void Expect(bool ok, const std::string &what)
{
    if (!ok) {
        std::printf("FAIL %s\n", what.c_str());
        ++failures;
    }
}

// The table name 040904e4 is language 0x0409 and code page 0x04e4, which is 1252: the same pair
// main expects in Translation. The result is a copy, independent of the block.
std::string Text(std::vector<char> &block, const char *key)
{
    char *text = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904e4\\") + key;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void **>(&text), &length) || text == nullptr)
        return "(missing)";
    return text;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::printf("usage: version_resource_check FILE VERSION app|dll\n");
        return 2;
    }
    const std::string file = argv[1];
    const std::string version = argv[2];
    const DWORD file_type = std::string(argv[3]) == "dll" ? VFT_DLL : VFT_APP;
    unsigned parts[4] = {};
    if (std::sscanf(version.c_str(), "%u.%u.%u.%u", &parts[0], &parts[1], &parts[2], &parts[3]) != 4) {
        std::printf("VERSION needs four numbers: %s\n", version.c_str());
        return 2;
    }

    // The file of the current folder, not one of the same name on the search path.
    const std::string path = ".\\" + file;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    if (size == 0) {
        std::printf("FAIL %s has no version resource\n", file.c_str());
        return 1;
    }
    std::vector<char> block(size);
    if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) {
        std::printf("FAIL %s: version resource not readable\n", file.c_str());
        return 1;
    }

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The length is compared before any field is read, so a short fixed part is reported, not read
    // past its end.
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void **>(&fixed), &length) || length != sizeof *fixed) {
        std::printf("FAIL %s: no fixed version part\n", file.c_str());
        return 1;
    }
    const DWORD ms = MAKELONG(parts[1], parts[0]);
    const DWORD ls = MAKELONG(parts[3], parts[2]);
    Expect(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls, "file version is not " + version);
    Expect(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls, "product version is not " + version);
    Expect(fixed->dwFileOS == VOS__WINDOWS32, "operating system is not VOS__WINDOWS32");
    Expect(fixed->dwFileType == file_type, std::string("file type is not ") + argv[3]);
    Expect(fixed->dwFileFlags == 0, "file flags are set");

    WORD *translation = nullptr;
    // The length test must stay ahead of the indexing: 4 bytes are exactly one pair of language
    // and code page.
    Expect(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation),
                          &length) &&
               length == 4 && translation[0] == 0x0409 && translation[1] == 1252,
           "translation is not English (United States), code page 1252");

    for (const char *key : {"FileVersion", "ProductVersion"})
        Expect(Text(block, key) == version, std::string(key) + " is \"" + Text(block, key) + "\"");
    for (const char *key : {"OriginalFilename", "InternalName"})
        Expect(Text(block, key) == file, std::string(key) + " is \"" + Text(block, key) + "\"");
    // Text answers "(missing)" for an absent key, which is not empty, so both tests are needed.
    Expect(Text(block, "FileDescription") != "(missing)" && !Text(block, "FileDescription").empty(),
           "no FileDescription");

    std::printf("%s: %d problems\n", file.c_str(), failures);
    return failures == 0 ? 0 : 1;
}
