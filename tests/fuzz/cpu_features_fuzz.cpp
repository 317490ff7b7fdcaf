// -T feature lists of arbitrary text: the mask is the OR of what each comma-separated piece
// selects on its own, and a piece selects a mask exactly when it is one of the help's labels.
#include "fuzz_input.h"
#include "kqcpufeatures.h"

#include <set>
#include <sstream>
#include <string>

namespace {

// The labels as the -T help lists them: each line's text before its padding or ": ".
std::set<std::string> helpLabels() {
    std::set<std::string> labels;
    std::istringstream lines(kqCpuFeatures::optimizedList().c_str());
    for (std::string line; std::getline(lines, line);)
        labels.insert(line.substr(0, line.find_first_of(" :")));
    return labels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::set<std::string> labels = helpLabels();
    const std::string list = asText(data, size);
    unsigned long long pieces = 0;
    std::istringstream in(list + ",");
    for (std::string piece; std::getline(in, piece, ',');) {
        const unsigned long long mask = kqCpuFeatures::cpuFeatures(piece.c_str());
        require((mask != 0) == (labels.count(piece) != 0));
        pieces |= mask;
    }
    require(kqCpuFeatures::cpuFeatures(list.c_str()) == pieces);
    return 0;
}
