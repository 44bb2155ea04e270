// Linked into every test program: fontconfig keeps its font caches until the
// process ends, which LeakSanitizer would report for any test that loads a
// font through Qt; OpenSSL, under the MariaDB client of the news window,
// keeps a per-thread state that it frees only when the thread ends, and the
// worker pool's threads outlive the test.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libcrypto.so\n";
}
