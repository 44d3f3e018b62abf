// xqdemo <folder> [--customers N] [--articles N] [--lines N] [--handover]: creates the demo data root in
// <folder> (--lines grows the home data set's order lines and history to N, see demo_volume.h);
// --handover (re)writes the hand-over files of the print program for DEM (creating the root first
// when it is missing).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "tools/xqdemo/demo_handover.h"
#include "tools/xqdemo/demodata.h"

int main(int argc, char** argv) {
    const char* usage = "usage: xqdemo <folder> [--customers N] [--articles N] [--lines N] [--handover]\n";
    // The folder comes first; an option in its place is never taken for a folder name.
    if (argc < 2 || argv[1][0] == '-') {
        const std::string first = argc < 2 ? "" : argv[1];
        const bool help = first == "--help" || first == "-h";
        std::fprintf(help ? stdout : stderr, "%s", usage);
        return help ? 0 : 2;
    }
    xq::demo::DemoOptions o;
    bool handOver = false;
    for (int i = 2; i < argc; i += 2) {
        std::string opt = argv[i];
        if (opt == "--handover") {
            handOver = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "xqdemo: %s needs a number\n%s", opt.c_str(), usage);
            return 2;
        }
        int v = std::atoi(argv[i + 1]);
        if (opt == "--customers" && v > 0) {
            o.customers = v;
        } else if (opt == "--articles" && v > 0) {
            o.articles = v;
        } else if (opt == "--lines" && v > 0) {
            o.lines = v;
        } else {
            std::fprintf(stderr, "xqdemo: unknown option %s\n", opt.c_str());
            return 2;
        }
    }
    try {
        std::filesystem::path root = argv[1];
        if (!handOver || !std::filesystem::exists(root / ".xqdemo")) xq::demo::createDemoRoot(root, o);
        if (handOver) xq::demo::writeHandOver(root);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "xqdemo: %s\n", e.what());
        return 1;
    }
    return 0;
}
