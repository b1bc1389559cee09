// StbImplementation.cpp — the code of the stb headers that the drawing layer uses: stb_image (PNG
// and the other formats it decodes) and stb_truetype. stb is header-only; compiling it here
// means the module needs no stb library when a host loads it. Every other file includes the
// headers for their declarations only.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
