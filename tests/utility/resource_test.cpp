// The built program's resources, read back through the Win32 resource API.
#include "dialog_template.h"
#include "utility_executable.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr WORD ENGLISH_US = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// Ordinals that resource compilers store for the predefined control classes.
const TemplateText BUTTON = TemplateText::Ordinal(0x0080);
const TemplateText EDIT = TemplateText::Ordinal(0x0081);
const TemplateText STATIC = TemplateText::Ordinal(0x0082);
const TemplateText COMBOBOX = TemplateText::Ordinal(0x0085);
// The list view is not a predefined control class, so the template stores its class by name and
// not as an ordinal.
const TemplateText LISTVIEW = TemplateText::Text("SysListView32");
// Used for a control without a title and also for a dialog that names no menu or window class.
const TemplateText NO_TEXT = TemplateText::Text("");

constexpr uint32_t NO_ID = 0xFFFFFFFF; // -1

// One row of a dialog's expected controls, filled by position, so the field order must match the
// tables below. Position and size are in dialog units. Extended style, help ID and extra data have
// no column because ExpectControls requires them to be zero.
struct ExpectedControl
{
    TemplateText windowClass;
    uint32_t id;
    TemplateText text;
    int16_t x, y, cx, cy;
    uint32_t style;
};

// Opens the program once for the whole suite and shares the handle through s_module. The lookup
// helpers find a resource and pass it to Bytes, which copies it out, so the tests work on their
// own copies and never hold pointers into the module.
class ProgramResources : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // These flags map the file for reading resources only: none of its code runs and its
        // imports are not loaded. A failure leaves s_module null and is reported by SetUp.
        s_module = LoadLibraryExA(UtilityExecutablePath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    }
    static void TearDownTestSuite()
    {
        if (s_module != nullptr)
            FreeLibrary(s_module);
        s_module = nullptr;
    }
    // Runs before each test. A fatal failure here makes GoogleTest skip the test body, so the
    // bodies can use s_module without checking it.
    void SetUp() override { ASSERT_NE(s_module, nullptr) << "cannot load " << UtilityExecutablePath(); }

    // The resource's bytes; empty when there is no such resource in that language.
    static std::string Resource(LPCSTR type, LPCSTR name, WORD language)
    {
        HRSRC found = FindResourceExA(s_module, type, name, language);
        return Bytes(found);
    }
    // Leaves the choice of language to Windows, for resources whose language is not fixed by a
    // test. FindResourceA takes the name before the type, the reverse of FindResourceExA above.
    static std::string ResourceAnyLanguage(LPCSTR type, LPCSTR name) { return Bytes(FindResourceA(s_module, name, type)); }

    // Lists the IDs of one resource type in the order Windows reports them. A resource named by a
    // string is recorded as 0, which is in none of the expected lists, so it makes the comparison
    // fail. A type that does not exist gives an empty list.
    static std::vector<ULONG_PTR> Names(LPCSTR type)
    {
        std::vector<ULONG_PTR> names;
        // Windows takes a plain function pointer, so the lambda can't capture anything; the
        // vector's address travels through the LONG_PTR argument instead.
        EnumResourceNamesA(
            s_module, type,
            [](HMODULE, LPCSTR, LPSTR name, LONG_PTR list) -> BOOL {
                reinterpret_cast<std::vector<ULONG_PTR>*>(list)->push_back(
                    IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : 0);
                // TRUE continues the enumeration; FALSE would end it after the first name.
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&names));
        return names;
    }

    // Works like Names, but for the languages of a single resource. Its length also tells how many
    // copies share one ID.
    static std::vector<WORD> Languages(LPCSTR type, LPCSTR name)
    {
        std::vector<WORD> languages;
        EnumResourceLanguagesA(
            s_module, type, name,
            [](HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR list) -> BOOL {
                reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
                return TRUE;
            },
            reinterpret_cast<LONG_PTR>(&languages));
        return languages;
    }

    // Throws when the dialog is missing, because the ASSERT macros work only in functions that
    // return void. GoogleTest reports the exception as a failure of the calling test.
    static DialogTemplate Dialog(int id)
    {
        const std::string bytes = Resource(RT_DIALOG, MAKEINTRESOURCEA(id), ENGLISH_US);
        if (bytes.empty())
            throw std::runtime_error("no English (United States) dialog " + std::to_string(id));
        return ParseDialogTemplateEx(bytes.data(), bytes.size());
    }

    // Compares controls by position, so their order in the template is part of the check. Rows are
    // counted from 1 in messages.
    static void ExpectControls(const DialogTemplate& dialog, const std::vector<ExpectedControl>& expected)
    {
        // Leaves only this helper, not the calling test, which is enough to keep the loop within
        // both lists.
        ASSERT_EQ(dialog.controls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("control row " + std::to_string(i + 1));
            const DialogControl& actual = dialog.controls[i];
            EXPECT_EQ(actual.windowClass, expected[i].windowClass);
            EXPECT_EQ(actual.id, expected[i].id);
            EXPECT_EQ(actual.title, expected[i].text);
            EXPECT_EQ(actual.x, expected[i].x);
            EXPECT_EQ(actual.y, expected[i].y);
            EXPECT_EQ(actual.cx, expected[i].cx);
            EXPECT_EQ(actual.cy, expected[i].cy);
            EXPECT_EQ(actual.style, expected[i].style) << std::hex << actual.style;
            EXPECT_EQ(actual.exStyle, 0u);
            EXPECT_EQ(actual.helpId, 0u);
            EXPECT_EQ(actual.extraCount, 0u);
        }
    }


    static void ExpectDialogFont(const DialogTemplate& dialog)
    {
        EXPECT_EQ(dialog.pointSize, 8);
        EXPECT_EQ(dialog.typeface, "MS Shell Dlg");
        EXPECT_EQ(dialog.weight, 0);
        EXPECT_EQ(dialog.italic, 0);
        EXPECT_EQ(dialog.charset, 1);
    }

    // Static because the suite-level setup and teardown are static. Null before loading, after a
    // failed load and after teardown.
    static HMODULE s_module;

private:
    static std::string Bytes(HRSRC found)
    {
        // A resource that was not found becomes an empty string, which callers such as Dialog
        // treat as missing.
        if (found == nullptr)
            return {};
        // The pointer leads into the mapped module and needs no unlocking or freeing, but it is
        // valid only until FreeLibrary.
        const void* data = LockResource(LoadResource(s_module, found));
        // The length is passed explicitly because resources are binary and may contain zero bytes.
        return std::string(static_cast<const char*>(data), SizeofResource(s_module, found));
    }
};

HMODULE ProgramResources::s_module = nullptr;

TEST_F(ProgramResources, HoldExactlyTheTwoDialogs)
{
    // The lists are compared in order, and integer IDs are stored in ascending order in the
    // resource directory.
    EXPECT_EQ(Names(RT_DIALOG), (std::vector<ULONG_PTR>{100, 102}));
}

TEST_F(ProgramResources, MainDialogTemplate)
{
    const DialogTemplate dialog = Dialog(102);
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.style, 0x90CA00C8u) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0x00040000u) << std::hex << dialog.exStyle;
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 466);
    EXPECT_EQ(dialog.cy, 322);
    EXPECT_EQ(dialog.menu, NO_TEXT);
    EXPECT_EQ(dialog.windowClass, NO_TEXT);
    EXPECT_EQ(dialog.title, "Halvik_Gsensor_Utility");
    ExpectDialogFont(dialog);

    // Styles shared by several rows. Edit 1004, which takes the value to write, has 0x50810080:
    // the read-only value without the bit 0x0800.
    const uint32_t LABEL = 0x50020000, READ_ONLY_FIELD = 0x50810880, BUTTON_STYLE = 0x50010000;
    // Controls with an ID run from 1000 to 1009 in order, and the five labels between them use
    // NO_ID. For the combo box, the height of 150 includes its dropped-down list.
    ExpectControls(dialog, {
        {STATIC, NO_ID, TemplateText::Text("G-Sensor Reg Index :"), 7, 13, 70, 8, LABEL},
        {COMBOBOX, 1000, NO_TEXT, 82, 11, 101, 150, 0x50210102},
        {BUTTON, 1001, TemplateText::Text("Read G-Sensor Data"), 193, 7, 77, 20, BUTTON_STYLE},
        {EDIT, 1002, NO_TEXT, 275, 10, 20, 14, READ_ONLY_FIELD},
        {BUTTON, 1003, TemplateText::Text("Write G-Sensor Data"), 300, 7, 75, 20, BUTTON_STYLE},
        {EDIT, 1004, NO_TEXT, 379, 10, 20, 14, 0x50810080},
        {STATIC, NO_ID, TemplateText::Text("Ex : 0xFF or FF"), 403, 13, 50, 8, LABEL},
        {LISTVIEW, 1005, NO_TEXT, 7, 33, 393, 282, 0x50810801},
        {BUTTON, 1006, TemplateText::Text("Refresh"), 405, 33, 54, 28, BUTTON_STYLE},
        {STATIC, NO_ID, TemplateText::Text("X :"), 405, 97, 10, 8, LABEL},
        {STATIC, NO_ID, TemplateText::Text("Y :"), 405, 115, 10, 8, LABEL},
        {STATIC, NO_ID, TemplateText::Text("Z :"), 405, 133, 10, 8, LABEL},
        {EDIT, 1007, NO_TEXT, 419, 95, 40, 14, READ_ONLY_FIELD},
        {EDIT, 1008, NO_TEXT, 419, 113, 40, 14, READ_ONLY_FIELD},
        {EDIT, 1009, NO_TEXT, 419, 131, 40, 14, READ_ONLY_FIELD},
    });
}

TEST_F(ProgramResources, AboutBoxTemplate)
{
    const DialogTemplate dialog = Dialog(100);
    EXPECT_EQ(dialog.helpId, 0u);
    EXPECT_EQ(dialog.style, 0x80C800C8u) << std::hex << dialog.style;
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 202);
    EXPECT_EQ(dialog.cy, 62);
    EXPECT_EQ(dialog.menu, NO_TEXT);
    EXPECT_EQ(dialog.windowClass, NO_TEXT);
    EXPECT_EQ(dialog.title, "About Halvik_Gsensor_Utility");
    ExpectDialogFont(dialog);

    // Must come before controls[2] is read; the count check in ExpectControls would be too late.
    ASSERT_EQ(dialog.controls.size(), 4u);
    // The text is taken from the dialog itself and put back into the expected row, so its title
    // always matches there. Only the checks below limit the wording, while its position, size and
    // style are still compared.
    const TemplateText notice = dialog.controls[2].title; // its wording is ours; it must be one line of text
    EXPECT_FALSE(notice.isOrdinal);
    EXPECT_FALSE(notice.text.empty());
    EXPECT_EQ(notice.text.find('\n'), std::string::npos);
    // The first label's title is ordinal 128, the ID of the icon group checked further down, so
    // the two must change together.
    ExpectControls(dialog, {
        {STATIC, NO_ID, TemplateText::Ordinal(128), 14, 14, 21, 20, 0x50000003},
        {STATIC, NO_ID, TemplateText::Text("Halvik_Gsensor_Utility, Version 1.0 x64"), 42, 14, 153, 8, 0x50020080},
        {STATIC, NO_ID, notice, 42, 26, 114, 8, 0x50020000},
        {BUTTON, IDOK, TemplateText::Text("OK"), 145, 41, 50, 14, 0x50030001},
    });
}

TEST_F(ProgramResources, AboutMenuTextIsTheOnlyString)
{
    char text[128] = {};
    // LoadStringA returns the number of characters copied, and 0 when the string does not exist.
    ASSERT_GT(LoadStringA(s_module, 101, text, sizeof text), 0);
    EXPECT_STREQ(text, "&About Halvik_Gsensor_Utility...");
    // Strings are stored in blocks of 16; 101 lives in block 7.
    EXPECT_EQ(Names(RT_STRING), (std::vector<ULONG_PTR>{101 / 16 + 1}));
    EXPECT_EQ(Languages(RT_STRING, MAKEINTRESOURCEA(101 / 16 + 1)), (std::vector<WORD>{ENGLISH_US}));
    // Block 7 holds IDs (7 - 1) * 16 = 96 to 111. No other block exists, so finding the other 15
    // slots empty proves that 101 is the only string.
    for (UINT id = 96; id < 112; ++id) {
        if (id != 101) {
            EXPECT_EQ(LoadStringA(s_module, id, text, sizeof text), 0) << "string " << id;
        }
    }
}

#pragma pack(push, 2)
// One directory entry of an icon group as stored in the resource, 14 bytes long. Without the
// 2-byte packing, the DWORD would make the compiler pad the struct to 16 bytes, and both the size
// check and the entry offsets would be wrong.
struct IconGroupEntry
{
    // A byte can't hold 256, so that size is stored as 0. The same goes for height.
    BYTE width;
    BYTE height;
    BYTE colorCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInRes;
    // The ID of the RT_ICON resource that holds the image, whose size must equal bytesInRes.
    WORD id;
};
#pragma pack(pop)

TEST_F(ProgramResources, IconGroupHoldsThirteenImagesInOrder)
{
    EXPECT_EQ(Names(RT_GROUP_ICON), (std::vector<ULONG_PTR>{128}));
    const std::string group = ResourceAnyLanguage(RT_GROUP_ICON, MAKEINTRESOURCEA(128));
    ASSERT_GE(group.size(), 6u);
    // The group starts with three 16-bit words: reserved, type and image count, 6 bytes in all.
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[0], 0); // reserved
    EXPECT_EQ(header[1], 1); // icon, not cursor
    ASSERT_EQ(header[2], 13);
    // 6 + 13 * 14 = 188 bytes, so the entries read in the loop fill the group exactly.
    ASSERT_EQ(group.size(), 6 + 13 * sizeof(IconGroupEntry));

    struct Image
    {
        int size;
        int bits;
    };
    // Sorted by colour depth, then from large to small: four 4-bit images, four 8-bit and five
    // 32-bit ones, which begin with the 256-pixel image.
    const Image expected[13] = {{48, 4},  {32, 4},  {24, 4},  {16, 4},  {48, 8},  {32, 8}, {24, 8},
                                {16, 8},  {256, 32}, {48, 32}, {32, 32}, {24, 32}, {16, 32}};
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("image " + std::to_string(i + 1));
        IconGroupEntry entry;
        // Copied out because an entry's address inside the string need not be aligned for the
        // struct.
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        // The remainder turns 256 into the stored 0 and leaves smaller sizes alone, so 48 stays
        // 48.
        EXPECT_EQ(entry.width, expected[i].size % 256);
        EXPECT_EQ(entry.height, expected[i].size % 256);
        EXPECT_EQ(entry.bitCount, expected[i].bits);
        EXPECT_EQ(entry.planes, 1);

        const std::string image = ResourceAnyLanguage(RT_ICON, MAKEINTRESOURCEA(entry.id));
        ASSERT_EQ(image.size(), entry.bytesInRes);
        // The largest image is stored as a PNG file, the others as bitmaps with a
        // BITMAPINFOHEADER.
        if (expected[i].size == 256) {
            // 8 bytes of signature, 4 of chunk length and 4 of chunk type put the width at offset
            // 16 and the height at 20, so 24 bytes must be there.
            ASSERT_GE(image.size(), 24u);
            EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
            // PNG stores integers with the highest byte first. The casts to uint8_t keep a byte of
            // 0x80 or more from being sign-extended and spoiling the higher bits.
            const auto big_endian = [&](size_t at) {
                return (static_cast<uint8_t>(image[at]) << 24) | (static_cast<uint8_t>(image[at + 1]) << 16) |
                       (static_cast<uint8_t>(image[at + 2]) << 8) | static_cast<uint8_t>(image[at + 3]);
            };
            EXPECT_EQ(big_endian(16), 256u); // IHDR width
            EXPECT_EQ(big_endian(20), 256u); // IHDR height
            continue;
        }
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER bitmap;
        std::memcpy(&bitmap, image.data(), sizeof bitmap);
        EXPECT_EQ(bitmap.biSize, sizeof(BITMAPINFOHEADER));
        EXPECT_EQ(bitmap.biWidth, expected[i].size);
        EXPECT_EQ(bitmap.biHeight, 2 * expected[i].size); // colour image and mask
        EXPECT_EQ(bitmap.biBitCount, expected[i].bits);
        EXPECT_EQ(bitmap.biCompression, static_cast<DWORD>(BI_RGB));
    }
}

TEST_F(ProgramResources, VersionBlock)
{
    EXPECT_EQ(Names(RT_VERSION), (std::vector<ULONG_PTR>{1}));
    EXPECT_EQ(Languages(RT_VERSION, MAKEINTRESOURCEA(1)), (std::vector<WORD>{ENGLISH_US}));

    // The version functions take the file's path, not the module handle.
    const std::string path = UtilityExecutablePath();
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    // VerQueryValueA returns pointers into this buffer, so it must outlive fixed, translation and
    // the text read by value.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000001u);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileSubtype, 0u);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // Four bytes are exactly one pair of language and code page.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    // The key 040904e4 is the translation pair above in hexadecimal: language 0409 and code page
    // 04e4, which is 1252. A missing key gives "(missing)", so it can be told apart from one that
    // is present but empty.
    const auto value = [&](const char* key) -> std::string {
        char* text = nullptr;
        UINT textLength = 0;
        const std::string query = std::string("\\StringFileInfo\\040904e4\\") + key;
        if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &textLength) || text == nullptr)
            return "(missing)";
        return text;
    };
    EXPECT_EQ(value("FileVersion"), "1.0.0.1");
    EXPECT_EQ(value("ProductVersion"), "1.0.0.1");
    EXPECT_EQ(value("InternalName"), "Halvik_Gsensor_Utility.exe");
    EXPECT_EQ(value("OriginalFilename"), "Halvik_Gsensor_Utility.exe");
    // Only the presence of these texts is required, so their wording can change without breaking
    // the test.
    for (const char* placeholder : {"CompanyName", "FileDescription", "ProductName", "LegalCopyright"}) {
        EXPECT_NE(value(placeholder), "(missing)") << placeholder;
        EXPECT_FALSE(value(placeholder).empty()) << placeholder;
    }
}

TEST_F(ProgramResources, OneManifestAsInvokerAndNothingElse)
{
    // Exactly one: the toolchain's default manifest must not sit beside ours.
    EXPECT_EQ(Names(RT_MANIFEST), (std::vector<ULONG_PTR>{1}));
    // Names would still give a single 1 if a second manifest had the same ID in another language,
    // so the languages are counted too.
    EXPECT_EQ(Languages(RT_MANIFEST, MAKEINTRESOURCEA(1)).size(), 1u);

    const std::string manifest = ResourceAnyLanguage(RT_MANIFEST, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(manifest.empty());
    // Matches the exact text, including attribute order, quotes and the closing slash; equivalent
    // XML written differently would fail.
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos)
        << manifest;

    std::set<std::string> elements;
    // A letter must follow the "<", so closing tags, the XML declaration and comment openers are
    // not collected. A namespace prefix stays part of the name.
    const std::regex element("<([A-Za-z][A-Za-z0-9_:.-]*)");
    for (auto it = std::sregex_iterator(manifest.begin(), manifest.end(), element); it != std::sregex_iterator(); ++it)
        elements.insert((*it)[1].str());
    // The set ignores repeats and order, but an added element, such as a dependency or
    // compatibility section, makes the test fail.
    EXPECT_EQ(elements, (std::set<std::string>{"assembly", "trustInfo", "security", "requestedPrivileges",
                                               "requestedExecutionLevel"}))
        << manifest;
    EXPECT_EQ(manifest.find("Common-Controls"), std::string::npos);
}

} // namespace
