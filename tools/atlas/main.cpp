// quibo_atlas --list <file> --out <dir> [--name sprites] [--contact-sheet <png>]
//   packs the sprites named in the list file (lines: name<TAB>png<TAB>svg)
// quibo_atlas --sheet <index.json> <out.png>
//   draws a contact sheet of an existing atlas
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AtlasPacker.h"

using quibo::tools::AtlasInput;
using quibo::tools::AtlasPacker;

// Returns 0 on success, 1 when reading, packing or drawing fails, and 2 for wrong arguments.
int main(int argc, char** argv) {
    std::string list, outDir, name = "sprites", sheet, sheetIndex;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the following argument and moves i past it, so the loop does not read it as an
        // option. At the end of the line it gives an empty string, which the checks below treat
        // like an option that was not given.
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--list") list = next();
        else if (a == "--out") outDir = next();
        else if (a == "--name") name = next();
        else if (a == "--contact-sheet") sheet = next();
        else if (a == "--sheet") {
            sheetIndex = next();
            sheet = next();
        } else {
            std::fprintf(stderr, "quibo_atlas: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    std::string error;
    // Sheet mode takes precedence: when an index is named, any list and output directory are
    // ignored.
    if (!sheetIndex.empty()) {
        if (!AtlasPacker::ContactSheet(sheetIndex, sheet, error)) {
            std::fprintf(stderr, "quibo_atlas: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (list.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: quibo_atlas --list <file> --out <dir> [--name n] [--contact-sheet png]\n"
                             "       quibo_atlas --sheet <index.json> <out.png>\n");
        return 2;
    }
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "quibo_atlas: cannot read %s\n", list.c_str());
        return 1;
    }
    std::vector<AtlasInput> inputs;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        AtlasInput input;
        // Missing fields stay empty, so a line without a third field packs its sprite with the
        // default pivot and ppu. Fields after the third are ignored.
        std::getline(fields, input.name, '\t');
        std::getline(fields, input.pngPath, '\t');
        std::getline(fields, input.svgPath, '\t');
        inputs.push_back(input);
    }
    AtlasPacker packer;
    if (!packer.Build(inputs, outDir, name, error)) {
        std::fprintf(stderr, "quibo_atlas: %s\n", error.c_str());
        return 1;
    }
    // Runs only after a successful Build, because it reads back the index and pages just written
    // under the same directory and base name.
    if (!sheet.empty() && !AtlasPacker::ContactSheet(outDir + "/" + name + ".json", sheet, error)) {
        std::fprintf(stderr, "quibo_atlas: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
