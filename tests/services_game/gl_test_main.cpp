// Mesa's llvmpipe keeps blocks of its generated shader code until the process
// ends, which LeakSanitizer reports; the GL suite runs without leak checking
// in the sanitizer build (address and undefined-behaviour checks stay on).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
