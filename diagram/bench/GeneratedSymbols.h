#pragma once

// Library text of generated symbols of about 1 kB each: pins, primitives and
// a text, as drawn libraries have them.
#include <string>

inline std::string GeneratedSymbolBlock(const std::string& name)
{
    std::string block = "symbol " + name + "\nshortcut X\ntype Part" + name + "\ndesc \"generated symbol " + name +
                        "\"\ndimension \"V\"\nborder -100 -100 200 200\n";
    for (int p = 0; p < 6; ++p)
        block += "pin -200 " + std::to_string(p * 100 - 300) + " -100 " + std::to_string(p * 100 - 300) + " p" +
                 std::to_string(p) + (p % 2 ? " output\n" : " a=generic b=output\n");
    for (int k = 0; k < 5; ++k) {
        block += "polyline -100 -100 100 -100 100 100 -100 100\n";
        block += "arc 0 0 " + std::to_string(50 + k) + " 30 120\n";
        block += "circle 10 20 " + std::to_string(30 + k) + "\n";
        block += "fillrect -50 -50 " + std::to_string(20 + k) + " 40\n";
    }
    block += "text 0 -150 0 1 \"label " + name + "\"\n\n";
    return block;
}
