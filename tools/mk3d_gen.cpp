// Makes mk-3d's models for the sample production, each as ".3d" and as
// ".3ds" (with a material and a keyframer block the reader walks over), and
// "3dview\list.txt" naming them with a looping and a play-once sequence:
//   morphotrack-3dview --out DIR      (writes DIR/3dview/...)
// The shapes are computed: a cube, a ring, a UV sphere with mapping, a
// twisted column, three meshes of one topology for a morph sequence and a
// 30,000-face mesh for the benchmarks, which read it themselves: listed,
// its twelve copies would take about 150 MB at start-up.
#include "tools/mk3d_files.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr float pi = 3.14159265f;

// Vertices are made y up and written with the second and third coordinate
// swapped, as the files keep them.
void add_vertex(mk3d_gen_mesh &m, float x, float y, float z, float u = 0, float v = 0)
{
    m.vertices.push_back({x, z, y, u, v});
}

void add_quad(mk3d_gen_mesh &m, int a, int b, int c, int d)
{
    m.faces.push_back({(uint16_t)a, (uint16_t)b, (uint16_t)c});
    m.faces.push_back({(uint16_t)a, (uint16_t)c, (uint16_t)d});
}

// A grid of (rows + 1) x (columns + 1) vertices placed by `at` (s and t run
// 0..1), joined into quads; with `wrap` the last column meets the first.
mk3d_gen_mesh grid(int rows, int columns, bool wrap,
                   const std::function<void(float s, float t, float out[3])> &at)
{
    mk3d_gen_mesh m;
    const int across = wrap ? columns : columns + 1;
    for (int r = 0; r <= rows; r++)
        for (int c = 0; c < across; c++) {
            const float s = (float)c / (float)columns, t = (float)r / (float)rows;
            float p[3];
            at(s, t, p);
            add_vertex(m, p[0], p[1], p[2], s, t);
        }
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            const int c1 = wrap ? (c + 1) % columns : c + 1;
            add_quad(m, r * across + c, r * across + c1, (r + 1) * across + c1, (r + 1) * across + c);
        }
    return m;
}

mk3d_gen_mesh cube()
{
    mk3d_gen_mesh m;
    for (int i = 0; i < 8; i++)
        add_vertex(m, i & 1 ? 100.0f : -100.0f, i & 2 ? 100.0f : -100.0f, i & 4 ? 100.0f : -100.0f,
                   (float)(i & 1), (float)((i >> 1) & 1));
    add_quad(m, 0, 2, 3, 1);
    add_quad(m, 4, 5, 7, 6);
    add_quad(m, 0, 1, 5, 4);
    add_quad(m, 2, 6, 7, 3);
    add_quad(m, 0, 4, 6, 2);
    add_quad(m, 1, 3, 7, 5);
    return m;
}

mk3d_gen_mesh ring()
{
    return grid(8, 32, true, [](float s, float t, float p[3]) {
        const float a = 2 * pi * s, b = 2 * pi * t;
        const float r = 110.0f + 30.0f * std::cos(b);
        p[0] = r * std::cos(a);
        p[1] = 30.0f * std::sin(b);
        p[2] = r * std::sin(a);
    });
}

void sphere_point(float s, float t, float radius, float p[3])
{
    const float a = 2 * pi * s, b = pi * t;
    p[0] = radius * std::sin(b) * std::cos(a);
    p[1] = -radius * std::cos(b);
    p[2] = radius * std::sin(b) * std::sin(a);
}

mk3d_gen_mesh sphere(int rows, int columns)
{
    // Not wrapped: the seam keeps two columns so u runs 0..1 across it.
    return grid(rows, columns, false, [](float s, float t, float p[3]) { sphere_point(s, t, 120.0f, p); });
}

mk3d_gen_mesh column()
{
    return grid(24, 6, true, [](float s, float t, float p[3]) {
        const float a = 2 * pi * s + t * pi;
        p[0] = 45.0f * std::cos(a);
        p[1] = -150.0f + 300.0f * t;
        p[2] = 45.0f * std::sin(a);
    });
}

// Three shapes on one 12 x 16 grid: a sphere, a flattened lens and a
// spiky star, so a sequence can blend vertex for vertex.
mk3d_gen_mesh morph(int kind)
{
    return grid(12, 16, true, [kind](float s, float t, float p[3]) {
        float radius = 110.0f;
        if (kind == 2)
            radius = 80.0f + 50.0f * std::fabs(std::sin(8 * pi * s) * std::sin(3 * pi * t));
        sphere_point(s, t, radius, p);
        if (kind == 1)
            p[1] *= 0.3f;
    });
}

// The maker-named effect's mesh: a (2, 3) torus knot swept by a six-sided
// tube, about 12 units across, which fills about two thirds of the
// effect's view.
mk3d_gen_mesh knot()
{
    return grid(96, 6, true, [](float s, float t, float p[3]) {
        auto centre = [](float a, float c[3]) {
            const float r = 4.0f + 1.6f * std::cos(3 * a);
            c[0] = r * std::cos(2 * a), c[1] = 1.6f * std::sin(3 * a), c[2] = r * std::sin(2 * a);
        };
        const float a = 2 * pi * t, b = 2 * pi * s;
        float c[3], n[3];
        centre(a, c);
        centre(a + 0.01f, n);
        // A frame around the path: its direction, and the radial and up
        // vectors made square to it.
        float d[3] = {n[0] - c[0], n[1] - c[1], n[2] - c[2]};
        const float dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float &v : d)
            v /= dl;
        float u[3] = {d[1] * c[2] - d[2] * c[1], d[2] * c[0] - d[0] * c[2], d[0] * c[1] - d[1] * c[0]};
        const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        for (float &v : u)
            v /= ul;
        const float w[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]};
        for (int k = 0; k < 3; k++)
            p[k] = c[k] + 0.8f * (std::cos(b) * u[k] + std::sin(b) * w[k]);
    });
}

bool write(const std::filesystem::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
    return (bool)f;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[1]) != "--out") {
        fprintf(stderr, "usage: morphotrack-3dview --out DIR\n");
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[2]) / "3dview";
    std::filesystem::create_directories(dir);
    const std::pair<const char *, mk3d_gen_mesh> models[] = {
        {"cube", cube()},          {"ring", ring()},          {"sphere", sphere(16, 24)},
        {"column", column()},      {"morph_a", morph(0)},     {"morph_b", morph(1)},
        {"morph_c", morph(2)},     {"dense", sphere(100, 150)},
    };
    for (const auto &[name, mesh] : models)
        if (!write(dir / (std::string(name) + ".3d"), mk3d_file_3d({mesh})) ||
            !write(dir / (std::string(name) + ".3ds"), mk3d_file_3ds({mesh}))) {
            fprintf(stderr, "morphotrack-3dview: cannot write %s\n", name);
            return 1;
        }
    if (!write(dir / "quenda.3d", mk3d_file_3d({knot()}))) {
        fprintf(stderr, "morphotrack-3dview: cannot write quenda\n");
        return 1;
    }
    const char *list =
        "; mk-3d's models: entry numbers count every line but these comments\n"
        "cube.3ds\n"
        "ring.3d\n"
        "sphere.3ds\n"
        "column.3d\n"
        "morph_a.3d,is,900\n"
        "morph_b.3d,if,600\n"
        "morph_c.3d,if\n"
        "cube.3d\n"
        "ring.3ds\n"
        "sphere.3d\n"
        "column.3ds\n"
        "; played once: the star folds into the lens\n"
        "morph_c.3ds,is,700,once\n"
        "morph_b.3ds,if,700\n";
    std::ofstream f(dir / "list.txt", std::ios::binary);
    f << list;
    return f ? 0 : 1;
}
