#ifndef ZEPE_H
#define ZEPE_H
/* The e-domain library: 24- and 16-bit channel-coding CRCs and the library's version record.

   Every CRC here is computed most significant bit first with no reflection and no final XOR:
   the remainder of M(x) * x^W modulo the generator, the register starting from 0 (or from init
   for zepsCRC_8u). Bit streams read bit 7 of a byte first.

   Generators: CRC24A 0x864CFB, CRC24B 0x800063, CRC24C 0xB2B117, CRC16 0x1021. The bit-input
   forms take offsets 0..7 (bit 7 of a byte is offset 0), write the W-bit CRC most significant
   bit first and leave the neighbouring bits as they were; they read no byte beyond the last bit
   used and write at most 4 bytes. zepsCRC_8u takes the width W from the highest set bit of poly
   (0x11021 gives 16, valid 1..32), the generator as poly without that bit, init below 2^W as
   the register's start, ignores optPoly and writes ceil(W / 8) bytes. Statuses:
   zepStsNullPtrErr, zepStsSizeErr (a negative length), zepStsBitOffsetErr, zepStsPolyErr,
   zepStsInitErr. */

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

/* CRC24A of lenBits bits of pSrc from srcBitOffset, into pDst from dstBitOffset (0..7 each). */
ZEP_API ZepStatus zepsCRC24a_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* CRC24B of lenBits bits of pSrc from srcBitOffset, into pDst from dstBitOffset (0..7 each). */
ZEP_API ZepStatus zepsCRC24b_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* CRC24C of lenBits bits of pSrc from srcBitOffset, into pDst from dstBitOffset (0..7 each). */
ZEP_API ZepStatus zepsCRC24c_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                                int dstBitOffset, int lenBits);
/* CRC16 of lenBits bits of pSrc from srcBitOffset, into pDst from dstBitOffset (0..7 each). */
ZEP_API ZepStatus zepsCRC16_1u(const unsigned char* pSrc, int srcBitOffset, unsigned char* pDst,
                               int dstBitOffset, int lenBits);

/* CRC24A of len bytes of pSrc, written to pDst as 3 bytes, most significant first. */
ZEP_API ZepStatus zepsCRC24a_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* CRC24B of len bytes of pSrc, written to pDst as 3 bytes, most significant first. */
ZEP_API ZepStatus zepsCRC24b_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* CRC24C of len bytes of pSrc, written to pDst as 3 bytes, most significant first. */
ZEP_API ZepStatus zepsCRC24c_8u(const unsigned char* pSrc, int len, unsigned char* pDst);
/* CRC16 of len bytes of pSrc, written to pDst as 2 bytes, most significant first. */
ZEP_API ZepStatus zepsCRC16_8u(const unsigned char* pSrc, int len, unsigned char* pDst);

/* CRC of len bytes of pSrc by generator poly from register init, to pDst MSB first. */
ZEP_API ZepStatus zepsCRC_8u(const unsigned char* pSrc, int len, Zep64u poly, unsigned int optPoly,
                             unsigned int init, unsigned char* pDst);

#ifdef __cplusplus
}
#endif

#endif
