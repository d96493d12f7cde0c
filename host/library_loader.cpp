/*
 * Loads the library at run time and hands its six entry points to the caller in a LoadedLibrary.
 * The module calls exist twice, for Windows and for systems with dlopen, under the same
 * signatures, so the code after them is free of platform tests. loadLibrary either delivers all
 * the entries or closes the module again, and unloadLibrary ends the use of a loaded one.
 * defaultLibraryPath gives a path to load from, next to the running executable.
 */
#include "host/library_loader.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <limits.h>
#  include <stdlib.h>
#  include <unistd.h>
#endif

#include <algorithm>
#include <vector>

namespace morlo::host {
namespace {

// Any function pointer converts to and from this type without a warning.
using GenericFunction = void (*)();

// ---- the platform's module calls ---------------------------------------

#if defined(_WIN32)

constexpr char kLibraryFileName[] = "pxkmorlo.dll";
constexpr char kPathSeparators[] = "\\/";

std::string lastErrorText() {
    // Read before anything else, since a later system call may overwrite the thread's error code.
    const DWORD code = GetLastError();
    char *text = nullptr;
    // With ALLOCATE_BUFFER the function allocates the text itself and expects the address of a
    // pointer, hence the cast; LocalFree below releases it. IGNORE_INSERTS leaves placeholders
    // such as %1 alone, as there are no arguments to fill them.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : std::string();
    LocalFree(text);
    // System messages end in a line break. Error 126, for example, becomes "The specified module
    // could not be found. (error 126)" on one line.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    const std::string number = "error " + std::to_string(code);
    return message.empty() ? number : message + " (" + number + ")";
}

void *openModule(const std::string &path, std::string *reason) {
    // LoadLibrary wants backslashes; callers may give either kind.
    std::string windowsPath = path;
    std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
    HMODULE module = LoadLibraryA(windowsPath.c_str());
    if (module == nullptr) {
        *reason = lastErrorText();
    }
    return reinterpret_cast<void *>(module);
}

GenericFunction findFunction(void *module, const char *name) {
    return reinterpret_cast<GenericFunction>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void *module) { FreeLibrary(static_cast<HMODULE>(module)); }

// The entry is not needed here and is a parameter only to match the other platform. A length equal
// to MAX_PATH means the name was cut off, so it counts as unknown and gives an empty string.
std::string moduleFile(void *module, GenericFunction) {
    char buffer[MAX_PATH];
    const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), buffer, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(buffer, length) : std::string();
}

std::string executablePath() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::string();
        }
        // A full buffer means the path was cut off. With MAX_PATH at 260, a path of 300 characters
        // fails this test once and fits after the buffer has doubled to 520.
        if (length < buffer.size()) {
            return std::string(buffer.data(), length);
        }
        buffer.resize(buffer.size() * 2);
    }
}

#else

constexpr char kLibraryFileName[] = "libpxkmorlo.so";
constexpr char kPathSeparators[] = "/";

void *openModule(const std::string &path, std::string *reason) {
    // RTLD_NOW binds the library's functions at once, so an unresolved one fails here with a
    // reason and not at a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears the error it returns, so it is called once and its result kept.
        const char *text = dlerror();
        *reason = text != nullptr ? text : "unknown reason";
    }
    return module;
}

GenericFunction findFunction(void *module, const char *name) {
    return reinterpret_cast<GenericFunction>(dlsym(module, name));
}

void closeModule(void *module) { dlclose(module); }

// The file an entry of the module lives in, as the dynamic loader mapped it.
std::string moduleFile(void *, GenericFunction entry) {
    // dladdr looks up an address inside the module, not a handle, which is why an entry is passed
    // in.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(entry), &info) == 0 || info.dli_fname == nullptr) return std::string();
    // Given a null buffer, realpath allocates the result, which is copied before it is freed. If
    // it fails, the loader's own name is used, and free accepts the null pointer.
    char *resolved = realpath(info.dli_fname, nullptr);
    const std::string file = resolved != nullptr ? resolved : info.dli_fname;
    free(resolved);
    return file;
}

std::string executablePath() {
    std::vector<char> buffer(4096);
    for (;;) {
        // readlink adds no terminating zero and cuts a long path without an error, so only a
        // length below the buffer size proves the path complete.
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return std::string();
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<size_t>(length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

#endif

// ---- resolving the entries ---------------------------------------------

template <typename Function>
bool resolve(void *module, const char *name, const std::string &path, Function *entry, std::string *error) {
    // The lookup goes by name alone. The cast that follows cannot check the signature, so the type
    // of *entry must match the exported function.
    const GenericFunction found = findFunction(module, name);
    if (found == nullptr) {
        *error = path + " does not export " + name;
        return false;
    }
    *entry = reinterpret_cast<Function>(found);
    return true;
}

}  // namespace

const char *libraryFileName() { return kLibraryFileName; }

// error may be null, but library may not. *library is reset without closing a module it still
// holds, so unload that one first.
bool loadLibrary(const std::string &path, LoadedLibrary *library, std::string *error) {
    std::string ignored;
    std::string *message = error != nullptr ? error : &ignored;
    if (library == nullptr) {
        *message = "cannot load " + path + ": no place given for the loaded library";
        return false;
    }
    *library = LoadedLibrary();

    std::string reason;
    void *module = openModule(path, &reason);
    if (module == nullptr) {
        *message = "cannot load " + path + ": " + reason;
        return false;
    }

    LoadedLibrary loaded;
    loaded.module = module;
    // The && chain stops at the first missing entry, so the message names that one. Until all six
    // are found the pointers stay in the local record, and a failure leaves *library empty.
    const bool complete = resolve(module, "MRL_CreateProperty", path, &loaded.CreateProperty, message) &&
                          resolve(module, "MRL_DeleteProperty", path, &loaded.DeleteProperty, message) &&
                          resolve(module, "MRL_CreateInterface", path, &loaded.CreateInterface, message) &&
                          resolve(module, "MRL_DeleteInterface", path, &loaded.DeleteInterface, message) &&
                          resolve(module, "MRL_CreateHandle", path, &loaded.CreateHandle, message) &&
                          resolve(module, "MRL_DeleteHandle", path, &loaded.DeleteHandle, message);
    if (!complete) {
        closeModule(module);
        return false;
    }
    *library = loaded;
    return true;
}

// Does nothing for null or for a library that is not loaded. Copies of the entry pointers taken
// earlier must not be called after this.
void unloadLibrary(LoadedLibrary *library) {
    if (library == nullptr || library->module == nullptr) {
        return;
    }
    closeModule(library->module);
    *library = LoadedLibrary();
}

std::string loadedFile(const LoadedLibrary &library) {
    if (library.module == nullptr) return std::string();
    // Any of the six entries would do; it only has to be an address inside the module.
    return moduleFile(library.module, reinterpret_cast<GenericFunction>(library.CreateProperty));
}

std::string defaultLibraryPath() {
    const std::string executable = executablePath();
    const size_t separator = executable.find_last_of(kPathSeparators);
    // Without a directory, or when the executable's path is unknown and therefore empty, the bare
    // file name is returned and the system's own library search applies.
    if (separator == std::string::npos) {
        return kLibraryFileName;
    }
    // The + 1 keeps the separator: "/opt/bin/run" gives "/opt/bin/" followed by the library's file
    // name.
    return executable.substr(0, separator + 1) + kLibraryFileName;
}

}  // namespace morlo::host
