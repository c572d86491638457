// Linked into every program of the sanitizer build. SDL closes the GL library
// and Mesa its driver when the display closes; a library closed before the
// process ends leaves LeakSanitizer's report at exit with addresses it cannot
// name, and with memory that only the closed library's globals pointed to
// counted as leaked. Keeping every library loaded until the process exits
// lets the report name each foreign leak by its library, so that
// tests/lsan.supp can suppress exactly those.

extern "C" int dlclose(void*) { return 0; }
