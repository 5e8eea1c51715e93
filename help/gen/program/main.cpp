// helpgen <book sources> <examples folder> <help folder of the program> <example file>...
#include "help/gen/HelpGen.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: helpgen <book sources> <examples folder> <target help folder> <example file>...\n";
        return 1;
    }
    const std::vector<std::string> examples(argv + 4, argv + argc);
    std::string error;
    if (!helpgen::BuildHelp(argv[1], argv[2], examples, argv[3], error)) {
        std::cerr << "helpgen: " << error << "\n";
        return 1;
    }
    return 0;
}
