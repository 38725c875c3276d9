// Writes the component description at build time: write-component <out> <exec> <version> <icon> <homepage>
#include "ibus/ComponentXml.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::cerr << "usage: write-component OUT EXEC VERSION ICON HOMEPAGE\n";
        return 2;
    }
    const wf::ComponentFacts facts{argv[2], argv[3], argv[4], argv[5]};
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << wf::componentXml(facts);
    out.close();
    if (!out) {
        std::cerr << "write-component: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
