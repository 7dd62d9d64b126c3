// What Explorer and Windows read of vesk.exe itself: the version block, the
// two icons (the program's and, second, the description file's) in 16 and
// 32 pixels of 16 colours, and the manifest.
//
//   shell_win32_resources PATH\TO\vesk.exe
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

namespace {

std::wstring g_program;

// The block name in the path is the translation in hex: language 0409, then code page 04B0, which
// is 1200, the pair checked in the test below. The value points into block and is copied on
// return. "<missing>" equals none of the expected strings, so an absent name shows up as a failed
// comparison.
std::wstring VersionString(const std::vector<BYTE>& block, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length) || length == 0) {
        return L"<missing>";
    }
    return static_cast<const wchar_t*>(value);
}

TEST(ProgramResourcesTest, VersionBlockSaysWhatTheAboutBoxSays) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(g_program.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(g_program.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so MAKELONG(2, 1) is 0x00010002, major 1 and minor 2;
    // with MAKELONG(0, 3) on the next line the four words read 1.2.3.0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(2, 1)); // 1.2
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 3)); // .3.0
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(2, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 3));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    struct Translation {
        WORD language, codePage;
    }* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // This is the size of one pair, so a block with a second translation fails here.
    ASSERT_EQ(length, sizeof(Translation));
    EXPECT_EQ(translation->language, 0x0409);
    EXPECT_EQ(translation->codePage, 1200);

    const struct {
        const wchar_t* name;
        const wchar_t* value;
    } strings[] = {
        {L"FileDescription", L"Vesk Archiver Version 1.23"},
        {L"FileVersion", L"1.2.3.0"},
        {L"InternalName", L"Vesk"},
        {L"OriginalFilename", L"Vesk.EXE"},
        {L"ProductName", L"Vesk Version 1.23"},
        {L"ProductVersion", L"1.2.3.0"},
        {L"CompanyName", L"Orvane Software"},
        {L"LegalCopyright", L"Copyright (C) 2026 Orvane Software"},
        {L"Comments", L"http://www.orvane.example/"},
    };
    for (const auto& s : strings) {
        EXPECT_EQ(VersionString(block, s.name), s.value);
    }
}

// An icon group's images as (width, height, bits a pixel).
std::vector<std::vector<int>> IconImages(HMODULE module, WORD id) {
#pragma pack(push, 2)
    // Laid out as the resource stores it, 14 bytes an entry. Without the packing Entry would be
    // padded to 16 bytes and entries would move from offset 6 to 8, so fields would be read from
    // the wrong places.
    struct Entry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
    // The resource holds count entries in a row, not one; the loop below reads on past the first.
    struct Group {
        WORD reserved, type, count;
        Entry entries[1];
    };
#pragma pack(pop)
    HRSRC found =
        FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
    if (found == nullptr) {
        return {};
    }
    const auto* group = static_cast<const Group*>(LockResource(LoadResource(module, found)));
    std::vector<std::vector<int>> images;
    for (WORD i = 0; i < group->count; ++i) {
        const Entry& entry = group->entries[i];
        images.push_back({entry.width, entry.height, entry.bitCount});
    }
    return images;
}

TEST(ProgramResourcesTest, ProgramAndDocumentIconsInTwoSizesOf16Colours) {
    // Mapped as data: no code of the program runs and its imports are not loaded.
    HMODULE module = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    // Four bits a pixel make 16 colours. The order counts too: the 16 pixel image must come first
    // in each group.
    const std::vector<std::vector<int>> expected = {{16, 16, 4}, {32, 32, 4}};
    EXPECT_EQ(IconImages(module, 128), expected);
    EXPECT_EQ(IconImages(module, 129), expected);
    FreeLibrary(module);
    // The file type's "vesk.exe,1" is the document's icon; there is no third.
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(ExtractIconW(nullptr, g_program.c_str(), UINT(-1))), 2u);
    HICON document = ExtractIconW(nullptr, g_program.c_str(), 1);
    EXPECT_NE(reinterpret_cast<UINT_PTR>(document), 0u);
    // ExtractIconW gives null when it finds no icon and 1 when the file is not of a kind that
    // holds icons, so a real handle is neither.
    EXPECT_NE(reinterpret_cast<UINT_PTR>(document), 1u);
    DestroyIcon(document);
}

TEST(ProgramResourcesTest, ManifestAsksForWhatTheWindowNeeds) {
    HMODULE module = LoadLibraryExW(g_program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    // The size sets the length, so no closing null is needed in the resource. The copy must be
    // made before FreeLibrary unmaps the data.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                               SizeofResource(module, found));
    FreeLibrary(module);
    // The parts are matched character for character, so another attribute order or spacing in the
    // manifest fails too.
    for (const char* part : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true"
             "</dpiAware>",
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
             "true</longPathAware>",
         }) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already taken its own flags out of argv, so with --gtest_filter and the
    // path given argc is still 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_win32_resources PATH\\TO\\vesk.exe\n");
        return 2;
    }
    const std::string path = argv[1];
    g_program.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}
