// Small picture files built in memory for the readers' tests. Pixels are
// given top row first, in the bytes the format stores (TGA: blue, green,
// red[, alpha]; the stb_image_write formats: grey[, alpha] or red, green,
// blue[, alpha]).
#pragma once

#include <cstdint>
#include <vector>

// The 18-byte header of an uncompressed TGA alone: it may claim any size.
std::vector<uint8_t> tga_header(uint8_t type, uint8_t depth, int width, int height, bool top_down = false);
// An uncompressed TGA: type 1 (indices, with a 768-byte colour map of
// blue, green, red entries), 2 (depth 24 or 32) or 3 (grey). Rows are
// stored bottom row first unless top_down is set (descriptor bit 5).
std::vector<uint8_t> tga_file(uint8_t type, uint8_t depth, int width, int height,
                              const std::vector<uint8_t> &pixels, bool top_down = false,
                              const std::vector<uint8_t> &colour_map = {});

std::vector<uint8_t> png_file(int width, int height, int channels, const std::vector<uint8_t> &pixels);
std::vector<uint8_t> jpeg_file(int width, int height, int channels, const std::vector<uint8_t> &pixels);
std::vector<uint8_t> bmp_file(int width, int height, int channels, const std::vector<uint8_t> &pixels);
// A JPEG of smooth colours written by libjpeg-turbo from `channels`-byte
// pixels (1 grey, 4 CMYK, otherwise RGB) with 4:2:0 colour where it has
// colour.
std::vector<uint8_t> turbo_jpeg_file(int w, int h, int channels);

// A test pattern: byte i of a width x height x bpp image is a mix of its
// position, so every pixel differs from its neighbours.
std::vector<uint8_t> pattern_pixels(int width, int height, int bpp, uint8_t seed = 0);
