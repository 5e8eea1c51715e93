#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace test {

// A binary PGM (P5) or PPM (P6) picture as ghostscript writes it.
struct PnmImage {
    int width = 0;
    int height = 0;
    int channels = 0;    // 1 gray, 3 RGB
    std::string pixels;  // rows top down
};

// False when the file is not a binary PGM or PPM of its stated size; the
// header may hold comments.
inline bool ReadPnm(const std::string& path, PnmImage& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    if (magic != "P5" && magic != "P6")
        return false;
    int values[3] = {};
    for (int& value : values) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        in >> value;
    }
    in.get();
    image.width = values[0];
    image.height = values[1];
    image.channels = magic == "P5" ? 1 : 3;
    image.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<long long>(image.pixels.size()) ==
           static_cast<long long>(image.width) * image.height * image.channels;
}

}  // namespace test
