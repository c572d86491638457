// make_icon <size> <output.png>
//
// Writes the program's icon (the window's icon, drawn from the built-in font)
// as a size x size RGBA PNG for the desktop's icon theme. The file is the
// same, byte for byte, on every run.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/app_icon.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon <size> <output.png>\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "make_icon: size must be 1..1024, not %s\n", argv[1]);
        return 2;
    }
    const auto pixels = platform::appIconPixels(size);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGBA;
    const bool written = png_image_write_to_file(&png, argv[2], 0, pixels.data(), size * 4, nullptr) != 0;
    if (!written) std::fprintf(stderr, "make_icon: cannot write %s: %s\n", argv[2], png.message);
    png_image_free(&png);
    return written ? 0 : 1;
}
