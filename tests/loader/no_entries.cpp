// A shared library that loads cleanly but exports none of the six entries.
#if defined(_WIN32)
#  define NO_ENTRIES_EXPORT __declspec(dllexport)
#else
#  define NO_ENTRIES_EXPORT __attribute__((visibility("default")))
#endif

extern "C" NO_ENTRIES_EXPORT int MRL_SomethingElse() { return 0; }
