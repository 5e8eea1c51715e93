// helpgen <book sources> <examples folder> <help folder of the program>
#include "help/gen/HelpGen.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: helpgen <book sources> <examples folder> <target help folder>\n";
        return 1;
    }
    std::string error;
    if (!helpgen::BuildHelp(argv[1], argv[2], argv[3], error)) {
        std::cerr << "helpgen: " << error << "\n";
        return 1;
    }
    return 0;
}
