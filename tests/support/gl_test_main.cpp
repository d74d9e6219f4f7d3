// Mesa's llvmpipe allocates from the shader code it generates at run time and
// keeps those blocks until the process ends; LeakSanitizer reports them with no
// module to suppress by. The GL tests therefore run without leak checking in
// the sanitizer build (address and undefined-behaviour checks stay on); every
// other suite keeps it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
