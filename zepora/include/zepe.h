#ifndef ZEPE_H
#define ZEPE_H
/* The e-domain library: 24- and 16-bit channel-coding CRCs and the library's version record.

   Every CRC here is computed most significant bit first with no reflection and no final XOR:
   the remainder of M(x) * x^W modulo the generator, the register starting from 0 (or from init
   for zepsCRC_8u). Bit streams read bit 7 of a byte first. */

#include "zepdefs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The version record of a library. On i386 the texts lie at bytes 20, 24 and 28. */
typedef struct ZepLibraryVersion {
    int major;
    int minor;
    int patch;
    int build;
    int targetBits;
    const char* name;
    const char* version;
    const char* buildDate;
} ZepLibraryVersion;

/* The e-domain library's version record: name "zepe", version "10.0", the build date. */
ZEP_API const ZepLibraryVersion* zepeGetLibVersion(void);

/* Bit input: the CRC of bits [srcBitOffset, srcBitOffset + lenBits) of pSrc, written as W bits,
   most significant first, into pDst from bit dstBitOffset on (bit 7 of pDst[0] is offset 0), the
   neighbouring bits left as they were. Reads no byte beyond the last bit used; writes at most 4
   bytes. Offsets lie in 0..7. Statuses: zepStsNullPtrErr, zepStsSizeErr (lenBits < 0),
   zepStsBitOffsetErr. */
ZEP_API ZepStatus zepsCRC24a_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* As zepsCRC24a_1u with the generator of CRC24B. */
ZEP_API ZepStatus zepsCRC24b_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* As zepsCRC24a_1u with the generator of CRC24C. */
ZEP_API ZepStatus zepsCRC24c_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* As zepsCRC24a_1u with the generator of CRC16, 16 bits written. */
ZEP_API ZepStatus zepsCRC16_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                               int dstBitOffset, int lenBits);

/* Byte input: CRC24A (generator 0x864CFB) of len bytes, written as 3 bytes, most significant
   first. Statuses: zepStsNullPtrErr, zepStsSizeErr (len < 0). */
ZEP_API ZepStatus zepsCRC24a_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* As zepsCRC24a_8u with CRC24B (generator 0x800063). */
ZEP_API ZepStatus zepsCRC24b_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* As zepsCRC24a_8u with CRC24C (generator 0xB2B117). */
ZEP_API ZepStatus zepsCRC24c_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* As zepsCRC24a_8u with CRC16 (generator 0x1021), written as 2 bytes. */
ZEP_API ZepStatus zepsCRC16_8u(const unsigned char* pSrc, int len, unsigned char* pDst);

/* Byte input, any generator: W is the index of the highest set bit of poly (0x11021 gives 16,
   valid 1..32), the generator poly without that bit, init the register's start (below 2^W).
   optPoly is reserved and ignored. Writes ceil(W / 8) bytes, most significant first. Statuses:
   zepStsNullPtrErr, zepStsSizeErr (len < 0), zepStsPolyErr, zepStsInitErr. */
ZEP_API ZepStatus zepsCRC_8u(const unsigned char* pSrc, int len, Zep64u poly, unsigned int optPoly,
                             unsigned int init, unsigned char* pDst);

#ifdef __cplusplus
}
#endif

#endif
