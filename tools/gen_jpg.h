// The generators' JPEG writer: a picture given by a colour function,
// encoded by stb_image_write and written through a temporary name; and
// restart markers added to a JPEG file's bytes.
#pragma once

#include "platform/plat_system.h"

#include <jpeglib.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// red, green, blue of pixel (x, y), each 0..1
using gen_colour_fn = std::function<void(int x, int y, double rgb[3])>;

inline bool gen_write_jpg(const std::string &path, int w, int h, const gen_colour_fn &colour, int quality = 90)
{
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            double c[3];
            colour(x, y, c);
            for (int k = 0; k < 3; k++)
                rgb[((size_t)y * w + x) * 3 + k] = (uint8_t)std::lround(std::clamp(c[k], 0.0, 1.0) * 255);
        }
    std::vector<uint8_t> bytes;
    auto append = [](void *context, void *data, int size) {
        auto *out = static_cast<std::vector<uint8_t> *>(context);
        out->insert(out->end(), static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size);
    };
    if (!stbi_write_jpg_to_func(append, &bytes, w, h, 3, rgb.data(), quality))
        return false;
    return plat_write_file_atomic(path, bytes.data(), bytes.size());
}

// The JPEG `file`'s coefficients written again with a restart marker after
// every MCU row, as `jpegtran -restart 1` writes them: the same picture,
// losslessly, in bytes the jpgplay source decodes in bands over its
// threads without skipping. For our own encoder's files: libjpeg's default
// error handling ends the program on a fault.
inline std::vector<uint8_t> gen_jpg_restart_rows(const std::vector<uint8_t> &file)
{
    jpeg_error_mgr in_err, out_err;
    jpeg_decompress_struct in;
    jpeg_compress_struct out;
    in.err = jpeg_std_error(&in_err);
    out.err = jpeg_std_error(&out_err);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, file.data(), (unsigned long)file.size());
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr *coefficients = jpeg_read_coefficients(&in);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_create_compress(&out);
    jpeg_mem_dest(&out, &buffer, &size);
    jpeg_copy_critical_parameters(&in, &out);
    out.restart_in_rows = 1;
    jpeg_write_coefficients(&out, coefficients);
    jpeg_finish_compress(&out);
    std::vector<uint8_t> result(buffer, buffer + size);
    jpeg_destroy_compress(&out);
    free(buffer);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return result;
}
