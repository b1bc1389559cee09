/* StbImplementation.c — the implementations of stb_image (PNG only) and stb_truetype for the
   Windows build, which has no stb library to link (the Linux build links Debian's). */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
