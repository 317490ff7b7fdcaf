#include "crc_tables.h"

namespace zep {

// Built by the compiler: the library has no static constructor to run before its first call.
constexpr CrcTables kCrc24aTables = makeCrcTables(kCrc24aPoly);
constexpr CrcTables kCrc24bTables = makeCrcTables(kCrc24bPoly);
constexpr CrcTables kCrc24cTables = makeCrcTables(kCrc24cPoly);
constexpr CrcTables kCrc16Tables = makeCrcTables(kCrc16Poly);

const CrcTables* builtInCrcTables(std::uint32_t poly) {
    static constexpr const CrcTables* kBuiltIn[] = {&kCrc24aTables, &kCrc24bTables, &kCrc24cTables,
                                                    &kCrc16Tables};
    for (const CrcTables* tables : kBuiltIn)
        if (tables->poly == poly)
            return tables;
    return nullptr;
}

} // namespace zep
