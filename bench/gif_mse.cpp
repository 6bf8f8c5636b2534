// gif_mse SOURCE.bgra DECODED.bgra: the mean squared error of the blue,
// green and red bytes of two raw 32-bit files of the same size (the fourth
// byte is left out), for bench/gif_ratio.sh.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: gif_mse SOURCE.bgra DECODED.bgra\n");
        return 2;
    }
    std::ifstream a(argv[1], std::ios::binary), b(argv[2], std::ios::binary);
    std::vector<unsigned char> x((std::istreambuf_iterator<char>(a)), {}), y((std::istreambuf_iterator<char>(b)), {});
    if (x.empty() || x.size() != y.size() || x.size() % 4) {
        fprintf(stderr, "gif_mse: sizes %zu and %zu do not match\n", x.size(), y.size());
        return 1;
    }
    double sum = 0;
    for (size_t i = 0; i < x.size(); i += 4)
        for (int c = 0; c < 3; c++) {
            double d = (double)x[i + c] - (double)y[i + c];
            sum += d * d;
        }
    printf("%.3f\n", sum / ((double)x.size() / 4 * 3));
    return 0;
}
