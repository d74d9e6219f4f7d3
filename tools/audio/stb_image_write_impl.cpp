// The one definition of stb_image_write for this tool (built without our warning flags: third-party code).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
