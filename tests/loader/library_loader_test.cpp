/*
 * Checks the loader that turns a shared library file into a record of its module and six entry
 * pointers. The fixture loads the real library before each of its tests and unloads it afterwards,
 * so those tests call through a freshly filled record. The plain tests cover failed loads, where
 * the record must stay empty and the error text must say why, and the file name and default path
 * the loader gives for the platform.
 */
#include "host/library_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace morlo::host {
namespace {

// True only when the module and all six entries are null, so a record left half filled by a failed
// load or an unload counts as not empty.
bool isEmpty(const LoadedLibrary &library) {
    return library.module == nullptr && library.CreateProperty == nullptr && library.DeleteProperty == nullptr &&
           library.CreateInterface == nullptr && library.DeleteInterface == nullptr &&
           library.CreateHandle == nullptr && library.DeleteHandle == nullptr;
}

class LoadedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure here makes GoogleTest skip the test body, so no test calls through a
        // null entry. TearDown still runs and is then handed the record of the failed load.
        ASSERT_TRUE(loadLibrary(MORLO_LIBRARY_PATH, &library, &error)) << error;
    }
    void TearDown() override { unloadLibrary(&library); }

    LoadedLibrary library;
};

TEST_F(LoadedLibraryTest, ResolvesAllSixEntries) {
    EXPECT_NE(library.module, nullptr);
    EXPECT_NE(library.CreateProperty, nullptr);
    EXPECT_NE(library.DeleteProperty, nullptr);
    EXPECT_NE(library.CreateInterface, nullptr);
    EXPECT_NE(library.DeleteInterface, nullptr);
    EXPECT_NE(library.CreateHandle, nullptr);
    EXPECT_NE(library.DeleteHandle, nullptr);
}

// Calling through the resolved pointers shows each name is bound to its own entry.
TEST_F(LoadedLibraryTest, InterfaceTableCreatedAndDeletedThroughTheEntries) {
    InterfaceTable *table = nullptr;
    ASSERT_EQ(library.CreateInterface(&table), MRL_SUCCESS);
    ASSERT_NE(table, nullptr);
    for (int slot = 0; slot < MRL_INTERFACE_SLOTS; ++slot) {
        // Not fatal, so one run reports every empty slot by number instead of stopping at the
        // first.
        EXPECT_NE(table->slots[slot], nullptr) << "slot " << slot;
    }
    EXPECT_EQ(library.DeleteInterface(&table), MRL_SUCCESS);
    EXPECT_EQ(table, nullptr);
    // The first delete set the pointer to null, so this one passes a valid address holding a null
    // table, which must be refused.
    EXPECT_EQ(library.DeleteInterface(&table), MRL_BAD_ARGUMENT);
}

#if defined(_WIN32)
// The DLL's version resource states the versions its identity record gives:
// the product version in texts 4 to 7, the file version in texts 9 to 12.
TEST_F(LoadedLibraryTest, VersionResourceAgreesWithTheIdentityRecord) {
    char path[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameA(static_cast<HMODULE>(library.module), path, MAX_PATH), 0u);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &unused);
    ASSERT_NE(size, 0u) << path << " has no version resource";
    std::vector<char> resource(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, resource.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // The root block "\\" is the fixed version information. The pointer received points into the
    // resource buffer, which must therefore outlive its use.
    ASSERT_TRUE(VerQueryValueA(resource.data(), "\\", reinterpret_cast<void **>(&fixed), &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));

    const auto resourceVersion = [](DWORD high, DWORD low) {
        return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." + std::to_string(HIWORD(low)) +
               "." + std::to_string(LOWORD(low));
    };
    IdentityRecord *record = nullptr;
    ASSERT_EQ(library.CreateProperty(&record), MRL_SUCCESS);
    // Joins four consecutive texts with dots, so first = 4 reads texts 4 to 7. It must run before
    // DeleteProperty, which sets the record pointer to null.
    const auto recordVersion = [&](int first) {
        return std::string(record->texts[first]) + "." + record->texts[first + 1] + "." + record->texts[first + 2] +
               "." + record->texts[first + 3];
    };
    EXPECT_EQ(resourceVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS), recordVersion(4));
    EXPECT_EQ(resourceVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS), recordVersion(9));
    EXPECT_EQ(library.DeleteProperty(&record), MRL_SUCCESS);
}
#endif

TEST_F(LoadedLibraryTest, IdentityRecordCreatedAndDeletedThroughTheEntries) {
    IdentityRecord *record = nullptr;
    ASSERT_EQ(library.CreateProperty(&record), MRL_SUCCESS);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->texts[19], nullptr);
    // Not limited to Windows: the record must give this same name on every platform.
    EXPECT_STREQ(record->texts[19], "pxkmorlo.dll");
    EXPECT_EQ(library.DeleteProperty(&record), MRL_SUCCESS);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(library.DeleteProperty(&record), MRL_BAD_ARGUMENT);
}

TEST_F(LoadedLibraryTest, HandleEntriesRefuseNullArguments) {
    Handle *handle = nullptr;
    EXPECT_EQ(library.CreateHandle(nullptr, nullptr), MRL_BAD_ARGUMENT);
    EXPECT_EQ(library.CreateHandle(&handle, nullptr), MRL_BAD_ARGUMENT);
    // A refused create must leave the caller's pointer untouched.
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(library.DeleteHandle(nullptr), MRL_BAD_ARGUMENT);
}

TEST_F(LoadedLibraryTest, UnloadEmptiesTheRecordAndMayBeRepeated) {
    unloadLibrary(&library);
    EXPECT_TRUE(isEmpty(library));
    // Repeats the unload on an emptied record; TearDown then does so a third time.
    unloadLibrary(&library);
    EXPECT_TRUE(isEmpty(library));
}

TEST(LibraryLoader, MissingFileNamesThePath) {
    const std::string path = std::string(MORLO_LIBRARY_PATH) + ".missing";
    LoadedLibrary library;
    std::string error;
    EXPECT_FALSE(loadLibrary(path, &library, &error));
    EXPECT_TRUE(isEmpty(library));
    const std::string prefix = "cannot load " + path + ": ";
    // Only the beginning is compared, as the reason after it has no fixed wording; the size check
    // below ensures there is one.
    EXPECT_EQ(error.compare(0, prefix.size(), prefix), 0) << error;
    EXPECT_GT(error.size(), prefix.size()) << "no reason given: " << error;
}

TEST(LibraryLoader, LibraryWithoutTheEntriesNamesTheFirstMissingOne) {
    LoadedLibrary library;
    std::string error;
    EXPECT_FALSE(loadLibrary(MORLO_NO_ENTRIES_PATH, &library, &error));
    // The file itself can be loaded, so the module must also be cleared again once an entry is not
    // found.
    EXPECT_TRUE(isEmpty(library));
    EXPECT_EQ(error, std::string(MORLO_NO_ENTRIES_PATH) + " does not export MRL_CreateProperty");
}

// The loader's idea of the file name must match what the build produces.
TEST(LibraryLoader, PlatformFileNameIsTheBuiltOne) {
    EXPECT_STREQ(libraryFileName(), MORLO_LIBRARY_FILE_NAME);
    const std::string path = defaultLibraryPath();
    const std::string name = libraryFileName();
    // Strictly longer, so the separator's index below cannot wrap: for "/a/x.so" and "x.so" it is
    // 7 - 4 - 1 = 2.
    ASSERT_GT(path.size(), name.size());
    EXPECT_EQ(path.substr(path.size() - name.size()), name);
    const char separator = path[path.size() - name.size() - 1];
    EXPECT_TRUE(separator == '/' || separator == '\\') << path;
}

}  // namespace
}  // namespace morlo::host
