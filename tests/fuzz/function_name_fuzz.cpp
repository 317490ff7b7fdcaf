// Function names of arbitrary bytes, two to an input (split at the first \x01; the second is a
// CRC name without one). The pieces put back together give the name; every answer stays within
// its range; each order is antisymmetric and a name compares equal to itself.
#include "fuzz_input.h"
#include "zpfunc.h"

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

void requirePiecesMakeTheName(const zpFunc& name) {
    kqString base, types, descr;
    name.parseFunction(base, types, descr);
    const kqString head = name.prefix() + base;
    if (types.length == 0) {
        require(descr.length == 0 && head == name);
        return;
    }
    const kqString typed = head + "_" + types;
    require(typed == name || typed + "_" + descr == name);
    kqString t1, t2, t3;
    name.parseFunction(base, t1, t2, t3, descr);
    require(t1.length > 0 && types.beginsWith(t1));
}

void requireAnswersInRange(const zpFunc& name) {
    for (int i = 1; i <= 2; ++i) {
        const kqString token = name.channelsName(i);
        const int count = name.channels(i);
        require(token.length <= 3);
        require(token.length == 0 ? count == 0 : count >= 1 && count <= 4);
        require(token.length > 0 || (!name.plane(i) && !name.alpha(i) && name.zepChannels(i) == 0));
    }
    zpType types[4];
    name.getTypes(types[0], types[1], types[2], types[3]);
    for (const zpType type : types) {
        const kqString text = zpFunc::typeToString(type);
        require(zpFunc::stringToType(text) == type || text == "undef");
    }
    // The answers without a range to check still run, so that the sanitizers watch their reads.
    bool srcPlane, dstPlane;
    name.getPlanes(srcPlane, dstPlane);
    name.type(0);
    name.inplace();
    name.mask();
    name.roi();
    name.scale();
    name.coi();
}

void requireAntisymmetric(const zpFunc& a, const zpFunc& b) {
    require(sign(a.compare(b)) == -sign(b.compare(a)));
    require(sign(zpFunc::compareTypes(a.typeName(), b.typeName())) ==
            -sign(zpFunc::compareTypes(b.typeName(), a.typeName())));
    require(sign(zpFunc::compareDescr(a.descrName(), b.descrName())) ==
            -sign(zpFunc::compareDescr(b.descrName(), a.descrName())));
    require(a.compare(a) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all = asText(data, size);
    const size_t cut = all.find('\x01');
    const zpFunc a(all.substr(0, cut).c_str());
    const zpFunc b(cut == std::string::npos ? "zepsCRC24a_1u" : all.substr(cut + 1).c_str());
    for (const zpFunc* name : {&a, &b}) {
        requirePiecesMakeTheName(*name);
        requireAnswersInRange(*name);
    }
    requireAntisymmetric(a, b);
    return 0;
}
