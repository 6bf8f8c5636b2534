// The movie reader of our Flash player: header, inflation and tags into
// shapes and per-frame display lists. Every read is checked against what
// remains of the data; the first failed check refuses the whole movie.
//
// Threads: any thread; the reader keeps no state between calls.
#include "platform/plat_swf.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// A tag header carries its code in the upper ten bits, and tags() switches on these values. A code
// not listed here falls to the default case, which counts the tag and leaves its body unread.
enum swf_tag : uint16_t {
    tag_end = 0,
    tag_show_frame = 1,
    tag_define_shape = 2,
    tag_place_object = 4,
    tag_remove_object = 5,
    tag_set_background = 9,
    tag_define_shape2 = 22,
    tag_place_object2 = 26,
    tag_remove_object2 = 28,
    tag_define_shape3 = 32,
};

// Bytes and bit fields of one stretch of data. A read past the end gives 0
// and marks the reader bad; callers check `bad` before they trust a value
// that sizes anything.
struct bits {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;     // byte
    int bit = 0;        // bits of data[pos] already read, from the top
    bool bad = false;

    // Drops the unread rest of a partly read byte. The byte readers and skip() call this first, so
    // bit fields and whole bytes can be mixed without the caller tracking the padding between
    // them.
    void align() { if (bit) { bit = 0; pos++; } }
    size_t left() const { return pos < size ? size - pos : 0; }
    // Takes n bits, most significant first, carrying on inside the current byte. From byte 0x68
    // (01101000), ub(5) gives 01101 = 13 and leaves bit at 5. When the data ends midway the bits
    // already gathered are dropped and the result is 0.
    uint32_t ub(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; i++) {
            if (pos >= size) {
                bad = true;
                return 0;
            }
            v = v << 1 | (uint32_t)(data[pos] >> (7 - bit) & 1);
            if (++bit == 8)
                bit = 0, pos++;
        }
        return v;
    }
    int32_t sb(int n)
    {
        // A zero-width field is a legal way to write 0, and returning here also keeps the sign
        // test below from shifting by -1.
        if (n == 0)
            return 0;
        const uint32_t v = ub(n);
        // Sign extension: when the top bit of the field is set, all higher bits are filled with
        // ones. With n = 5, 11110 reads as 30 and becomes -2. The n < 32 test keeps the shift by n
        // within the width of the type.
        return n < 32 && (v >> (n - 1) & 1) ? (int32_t)(v | ~0u << n) : (int32_t)v;
    }
    uint8_t u8()
    {
        align();
        if (pos >= size) {
            bad = true;
            return 0;
        }
        return data[pos++];
    }
    // Little-endian: bytes 34 12 give 0x1234. The low byte is read in a statement of its own
    // because the two operands of one expression have no fixed order of evaluation.
    uint16_t u16() { const uint16_t lo = u8(); return (uint16_t)(lo | u8() << 8); }
    uint32_t u32() { const uint32_t lo = u16(); return lo | (uint32_t)u16() << 16; }
    uint32_t rgb() { const uint32_t r = u8(), g = u8(), b = u8(); return 0xFF000000u | r << 16 | g << 8 | b; }
    // Alpha comes last in the data but goes into the top byte, so the opaque alpha that rgb()
    // supplies is masked off first.
    uint32_t rgba() { const uint32_t c = rgb() & 0xFFFFFFu; return c | (uint32_t)u8() << 24; }
    void skip(size_t n)
    {
        align();
        // Comparing with left() rather than adding n to pos means that a huge n cannot wrap round.
        // On failure the position goes to the end, so later reads fail as well.
        if (n > left()) {
            bad = true;
            pos = size;
            return;
        }
        pos += n;
    }
};

// Scale and rotation are each optional behind a flag bit, and the defaults of plat_swf_matrix (the
// identity) stand where they are missing. Both are 16.16 fixed point, so a raw 32768 is 0.5. The
// translation has no flag and stays in whole twips. Each group states its own field width.
plat_swf_matrix read_matrix(bits &in)
{
    in.align();
    plat_swf_matrix m;
    if (in.ub(1)) {
        const int n = (int)in.ub(5);
        m.a = in.sb(n) / 65536.0;
        m.d = in.sb(n) / 65536.0;
    }
    if (in.ub(1)) {
        const int n = (int)in.ub(5);
        m.b = in.sb(n) / 65536.0;
        m.c = in.sb(n) / 65536.0;
    }
    const int n = (int)in.ub(5);
    m.tx = in.sb(n);
    m.ty = in.sb(n);
    in.align();
    return m;
}

// The add flag comes before the mult flag, yet the mult terms are stored first, so the two loops
// below must keep their order. Missing groups keep the neutral 256 and 0, and without alpha the
// fourth term stays neutral too.
plat_swf_cxform read_cxform(bits &in, bool alpha)
{
    in.align();
    plat_swf_cxform cx;
    const bool has_add = in.ub(1), has_mult = in.ub(1);
    const int n = (int)in.ub(4);
    const int terms = alpha ? 4 : 3;
    if (has_mult)
        for (int i = 0; i < terms; i++)
            cx.mult[i] = in.sb(n);
    if (has_add)
        for (int i = 0; i < terms; i++)
            cx.add[i] = in.sb(n);
    in.align();
    return cx;
}

// Carries the state of one parse through the tag loop: shape tags append to movie.shapes, place
// and remove tags edit the running display list, and each ShowFrame copies that list into
// movie.frames. The movie and error are references to the caller's objects, which must outlive the
// reader.
struct reader {
    reader(plat_swf_movie &m, std::string &e) : movie(m), error(e) {}
    plat_swf_movie &movie;
    std::string &error;
    // Maps a movie's 16-bit shape id to an index into movie.shapes, -1 while undefined. With 65536
    // entries any id can index it without a range check. An id defined again points to the newer
    // shape, while objects already placed keep the old index.
    std::vector<int32_t> shape_of_id = std::vector<int32_t>(65536, -1);
    // Keyed by depth, so one depth holds one object and iteration gives the depth order that
    // movie.frames promises. It lives on from frame to frame: an object stays until it is removed
    // or replaced.
    std::map<uint16_t, plat_swf_placed> display;
    // Running totals over the whole movie, held against plat_swf_entries_max and
    // plat_swf_elements_max.
    int64_t entries = 0;
    int64_t elements = 0;

    // Returns false so that callers can write "return fail(...)". The offset counts from the start
    // of the body, after the 8-byte header, and for a compressed movie it refers to the inflated
    // data.
    bool fail(const char *what, uint32_t at)
    {
        char text[160];
        std::snprintf(text, sizeof text, "%s (at byte %u)", what, at);
        error = text;
        return false;
    }

    // A fill style array into shape.fills. Gradients are drawn in their
    // first colour and bitmap fills not at all: the player has no
    // gradients or bitmaps, but their movies must still read.
    bool fill_styles(bits &in, int kind, plat_swf_shape &shape)
    {
        // The count is one byte; from the second shape kind on, 0xFF announces a 16-bit count
        // after it. In a first-kind shape 0xFF simply means 255 styles.
        uint32_t count = in.u8();
        if (count == 0xFF && kind >= 2)
            count = in.u16();
        for (uint32_t i = 0; i < count && !in.bad; i++) {
            const uint8_t type = in.u8();
            // Stays 0, fully transparent, for bitmap fills. The style is still pushed, because
            // edges refer to styles by position and leaving one out would shift all those after
            // it.
            uint32_t colour = 0;
            if (type == 0x00) {
                colour = kind >= 3 ? in.rgba() : in.rgb();
            } else if (type == 0x10 || type == 0x12 || type == 0x13) {
                read_matrix(in);
                const uint32_t stops = in.u8() & 15;
                for (uint32_t s = 0; s < stops; s++) {
                    in.u8();
                    const uint32_t c = kind >= 3 ? in.rgba() : in.rgb();
                    if (s == 0)
                        colour = c;
                }
                if (type == 0x13)
                    in.u16();
            } else if (type >= 0x40 && type <= 0x43) {
                in.u16();
                read_matrix(in);
            } else {
                // An unknown type has an unknown length, so nothing after it could be located; the
                // shape is refused.
                return false;
            }
            if ((int64_t)shape.fills.size() >= plat_swf_elements_max)
                return false;
            shape.fills.push_back(colour);
        }
        return !in.bad;
    }

    // Appends to shape.lines, so a second style array in the same shape extends the table and
    // leaves the earlier indices valid.
    bool line_styles(bits &in, int kind, plat_swf_shape &shape)
    {
        uint32_t count = in.u8();
        if (count == 0xFF && kind >= 2)
            count = in.u16();
        for (uint32_t i = 0; i < count && !in.bad; i++) {
            if ((int64_t)shape.lines.size() >= plat_swf_elements_max)
                return false;
            const uint32_t width = in.u16();
            shape.lines.push_back({width, kind >= 3 ? in.rgba() : in.rgb()});
        }
        return !in.bad;
    }

    // Reads one shape: bounds, style arrays, then a bit stream of records that either change the
    // pen's state or draw an edge from the pen's position. The shape is built in a local and gets
    // its id only at the end, so a refused one is never registered.
    bool define_shape(bits &in, int kind, uint32_t at)
    {
        const uint16_t id = in.u16();
        in.align();
        const int n = (int)in.ub(5);
        // The shape's bounding box is read only to get past it; the rasteriser takes its extents
        // from the edges.
        for (int i = 0; i < 4; i++)
            in.sb(n);
        plat_swf_shape shape;
        // Takes up index 0 in both tables, so that 0 can mean "no style" and the first real style
        // is index 1, as the edge records count them.
        shape.fills.push_back(0);
        shape.lines.push_back({0, 0});
        if (!fill_styles(in, kind, shape) || !line_styles(in, kind, shape))
            return fail("bad shape styles", at);
        uint32_t fill_base = 0, line_base = 0;
        int fill_bits = (int)in.ub(4), line_bits = (int)in.ub(4);
        int32_t x = 0, y = 0;
        uint32_t fill0 = 0, fill1 = 0, line = 0;
        // Turns an index local to the latest style array into one for the whole shape's table. If
        // the first array held two fills, the table has three entries and the next array gets base
        // 2, so its local index 1 becomes 3. An index beyond the table becomes 0, which keeps
        // stored edges within the tables.
        auto style = [](uint32_t index, uint32_t base, size_t count) {
            return index == 0 || base + index >= count ? 0u : base + index;
        };
        while (true) {
            if (in.bad)
                return fail("shape runs past its tag", at);
            if (in.ub(1) == 0) {
                const uint32_t flags = in.ub(5);
                // A type bit of 0 followed by five zero flags is the end record. Otherwise the
                // flags say which fields follow, and these must be read in the order below.
                if (flags == 0)
                    break;
                if (flags & 1) {
                    const int m = (int)in.ub(5);
                    // A move is absolute, measured from the shape's origin, whereas the edge
                    // records below hold distances from the pen.
                    x = in.sb(m);
                    y = in.sb(m);
                }
                if (flags & 2)
                    fill0 = style(in.ub(fill_bits), fill_base, shape.fills.size());
                if (flags & 4)
                    fill1 = style(in.ub(fill_bits), fill_base, shape.fills.size());
                if (flags & 8)
                    line = style(in.ub(line_bits), line_base, shape.lines.size());
                if (flags & 16) {
                    if (kind < 2)
                        return fail("new styles in a first-kind shape", at);
                    // Both bases must be taken before the new arrays are appended: they are the
                    // last indices in use, to which the new local indices are added.
                    fill_base = (uint32_t)shape.fills.size() - 1;
                    line_base = (uint32_t)shape.lines.size() - 1;
                    if (!fill_styles(in, kind, shape) || !line_styles(in, kind, shape))
                        return fail("bad shape styles", at);
                    fill_bits = (int)in.ub(4);
                    line_bits = (int)in.ub(4);
                    // Selections made under the old arrays end here; edges carry no style until a
                    // later record picks one.
                    fill0 = fill1 = line = 0;
                }
                continue;
            }
            plat_swf_edge e{x, y, x, y, x, y, false, fill0, fill1, line};
            const bool straight = in.ub(1);
            // The field stores the width less 2, so deltas are 2 to 17 bits wide.
            const int m = (int)in.ub(4) + 2;
            if (straight) {
                // A set bit means both deltas follow. Otherwise one more bit picks a vertical (1)
                // or horizontal (0) line, with a single delta.
                if (in.ub(1)) {
                    x += in.sb(m);
                    y += in.sb(m);
                } else if (in.ub(1)) {
                    y += in.sb(m);
                } else {
                    x += in.sb(m);
                }
            } else {
                e.curve = true;
                // The control point is relative to the pen and the end point relative to the
                // control point. From x = 100, deltas 20 and 30 give cx = 120 and an end at x =
                // 150.
                e.cx = x + in.sb(m);
                e.cy = y + in.sb(m);
                x = e.cx + in.sb(m);
                y = e.cy + in.sb(m);
            }
            e.x1 = x, e.y1 = y;
            // An edge with no style would draw nothing and is not stored, but the pen has already
            // moved, so the next edge starts in the right place.
            if (!in.bad && (e.fill0 || e.fill1 || e.line)) {
                if ((int64_t)shape.edges.size() >= plat_swf_elements_max)
                    return fail("shapes too large", at);
                shape.edges.push_back(e);
            }
        }
        // The unused entry 0 of both tables counts too, so even a shape without edges adds at
        // least 2 and a movie cannot define shapes without limit.
        elements += (int64_t)(shape.fills.size() + shape.lines.size() + shape.edges.size());
        if (elements > plat_swf_elements_max)
            return fail("shapes too large", at);
        shape_of_id[id] = (int32_t)movie.shapes.size();
        movie.shapes.push_back(std::move(shape));
        return true;
    }

    // The first form states the whole placement and replaces what stood at its depth. The second
    // form starts from the object already there when its move flag (1) is set, so fields it leaves
    // out keep their values.
    bool place(bits &in, bool second, uint32_t at)
    {
        if (!second) {
            const uint16_t id = in.u16();
            const uint16_t depth = in.u16();
            // Braced initialisers are evaluated left to right, and an id with no shape gives -1,
            // which show_frame leaves out.
            plat_swf_placed p{depth, shape_of_id[id], read_matrix(in), {}};
            // The colour transform is optional and has no flag; only bytes remaining in the tag
            // show that it is there.
            if (in.left() > 0)
                p.cxform = read_cxform(in, false);
            if (in.bad)
                return fail("PlaceObject runs past its tag", at);
            display[depth] = p;
            return true;
        }
        const uint8_t flags = in.u8();
        const uint16_t depth = in.u16();
        auto found = display.find(depth);
        // Without the move flag, or with nothing at this depth, the object starts afresh with the
        // identity matrix, a neutral colour transform and no shape.
        plat_swf_placed p = found != display.end() && (flags & 1) ? found->second
                                                                   : plat_swf_placed{depth, -1, {}, {}};
        if (flags & 2)
            p.shape = shape_of_id[in.u16()];
        if (flags & 4)
            p.matrix = read_matrix(in);
        if (flags & 8)
            p.cxform = read_cxform(in, true);
        // Ratio, name, clip depth and clip actions mean nothing here.
        if (in.bad)
            return fail("PlaceObject2 runs past its tag", at);
        // A move of an empty depth that names no shape has nothing to show, so no entry is made
        // for it.
        if ((flags & 1) && found == display.end() && !(flags & 2))
            return true;
        display[depth] = p;
        return true;
    }

    bool show_frame(uint32_t at)
    {
        if ((int32_t)movie.frames.size() >= plat_swf_frames_max)
            return fail("too many frames", at);
        // Charged for the whole display list, before any copying. With 100 objects on display
        // throughout, 2621 frames make 262100 entries and pass; the next frame exceeds 262144 and
        // the movie is refused.
        entries += (int64_t)display.size();
        if (entries > plat_swf_entries_max)
            return fail("display lists too large", at);
        std::vector<plat_swf_placed> list;
        list.reserve(display.size());
        for (const auto &[depth, p] : display)
            if (p.shape >= 0)
                list.push_back(p);
        movie.frames.push_back(std::move(list));
        return true;
    }

    // Walks the tags until an End tag or the end of the data; both count as success.
    bool tags(bits &in)
    {
        while (in.left() > 0) {
            const uint32_t at = (uint32_t)in.pos;
            const uint16_t head = in.u16();
            // The low six bits are the length, with 0x3F announcing a 32-bit one. A header of
            // 0x0243 is code 9 with 3 bytes.
            uint32_t length = head & 0x3F;
            if (length == 0x3F)
                length = in.u32();
            if (in.bad)
                return fail("tag header runs past the end", at);
            if (length > in.left())
                return fail("tag runs past the end", at);
            const uint16_t code = head >> 6;
            // The body gets its own reader, limited to the tag's length, and the outer one moves
            // past it at once. A handler therefore cannot read into the next tag, and bytes it
            // leaves unread do no harm.
            bits body{in.data + in.pos, length};
            in.skip(length);
            bool ok = true;
            switch (code) {
            case tag_end:
                return true;
            case tag_show_frame:
                ok = show_frame(at);
                break;
            case tag_define_shape:
                ok = define_shape(body, 1, at);
                break;
            case tag_define_shape2:
                ok = define_shape(body, 2, at);
                break;
            case tag_define_shape3:
                ok = define_shape(body, 3, at);
                break;
            case tag_place_object:
                ok = place(body, false, at);
                break;
            case tag_place_object2:
                ok = place(body, true, at);
                break;
            case tag_remove_object:
                // The older form has the object's id before the depth. Since a depth holds one
                // object, the id is read and dropped.
                body.u16();
                [[fallthrough]];
            case tag_remove_object2: {
                const uint16_t depth = body.u16();
                if (body.bad)
                    return fail("RemoveObject runs past its tag", at);
                display.erase(depth);
                break;
            }
            case tag_set_background:
                movie.background = body.rgb() & 0xFFFFFFu;
                if (body.bad)
                    return fail("SetBackgroundColor runs past its tag", at);
                break;
            default:
                movie.unknown_tags++;
                break;
            }
            if (!ok)
                return false;
        }
        return true;
    }
};

// The body after the 8-byte header of a compressed movie, inflated up to
// `length` bytes and no further: the header's word is all we take.
bool inflate_body(const uint8_t *data, size_t size, uint32_t length, std::vector<uint8_t> &out, std::string &error)
{
    out.assign(length, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "zlib could not start";
        return false;
    }
    // zlib declares next_in without const by default, but inflate only reads from it.
    z.next_in = const_cast<uint8_t *>(data);
    z.avail_in = (uInt)std::min<size_t>(size, 0xFFFFFFFFu);
    z.next_out = out.data();
    z.avail_out = length;
    int r = Z_OK;
    // Ends when the output is full, the stream ends or no progress is possible. A stream that
    // stops early is caught by the byte count below rather than by its return code.
    while (z.avail_out > 0 && r == Z_OK)
        r = inflate(&z, Z_NO_FLUSH);
    const size_t got = length - z.avail_out;
    // Comes before the checks so that the failure returns release zlib's state too.
    inflateEnd(&z);
    if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_MEM_ERROR) {
        error = "corrupt zlib stream";
        return false;
    }
    if (got < length) {
        char text[120];
        std::snprintf(text, sizeof text, "truncated zlib stream (%zu of %u bytes)", got, length);
        error = text;
        return false;
    }
    return true;
}

}  // namespace

// Checks the fixed header, gets the body as plain bytes, reads the frame header and hands the rest
// to the tag loop. Failures after the movie has begun to fill reset it, and a movie that passes
// has at least one frame and a rectangle of positive size.
bool plat_swf_parse(const uint8_t *data, size_t size, plat_swf_movie &movie, std::string &error)
{
    movie = {};
    error.clear();
    if (!data || size < 8 || data[1] != 'W' || data[2] != 'S' || (data[0] != 'F' && data[0] != 'C')) {
        error = "not a Flash movie";
        return false;
    }
    const uint32_t length = (uint32_t)data[4] | (uint32_t)data[5] << 8 | (uint32_t)data[6] << 16 |
                            (uint32_t)data[7] << 24;
    char text[160];
    // Must come before inflation, because this stated length sizes the output buffer.
    if (length > plat_swf_size_max) {
        std::snprintf(text, sizeof text, "header length %u over the limit of %u bytes", length, plat_swf_size_max);
        error = text;
        return false;
    }
    // Five bytes is the least a body can hold before its tags: one for a rectangle with zero-width
    // fields, two for the rate and two for the frame count.
    if (length < 8 + 5) {
        std::snprintf(text, sizeof text, "header length %u too short", length);
        error = text;
        return false;
    }
    // Declared out here because body_data may point into it and is read until the tags are done.
    std::vector<uint8_t> inflated;
    const uint8_t *body_data = data + 8;
    if (data[0] == 'C') {
        if (!inflate_body(data + 8, size - 8, length - 8, inflated, error))
            return false;
        body_data = inflated.data();
    } else if (length > size) {
        std::snprintf(text, sizeof text, "header length %u beyond the %zu bytes of the file", length, size);
        error = text;
        return false;
    }
    movie.version = data[3];
    movie.compressed = data[0] == 'C';
    bits in{body_data, length - 8};
    const int n = (int)in.ub(5);
    movie.xmin = in.sb(n);
    movie.xmax = in.sb(n);
    movie.ymin = in.sb(n);
    movie.ymax = in.sb(n);
    // u16() first skips the padding bits after the rectangle. The value is already in 8.8 form:
    // 3072 is 12 frames a second.
    movie.rate256 = in.u16();
    in.u16();   // the header's frame count; the ShowFrame tags are what counts
    if (in.bad) {
        error = "header runs past the end";
        movie = {};
        return false;
    }
    if (movie.xmax <= movie.xmin || movie.ymax <= movie.ymin) {
        error = "empty frame rectangle";
        movie = {};
        return false;
    }
    reader r{movie, error};
    if (!r.tags(in)) {
        movie = {};
        return false;
    }
    if (movie.frames.empty()) {
        error = "no frames";
        movie = {};
        return false;
    }
    return true;
}
