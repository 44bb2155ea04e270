// Linked into every test program: fontconfig keeps its font caches until the
// process ends, which LeakSanitizer would report for any test that loads a
// font through Qt.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
