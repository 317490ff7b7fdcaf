#pragma once
// Aligned vector memory: blocks placed at a 64-byte boundary, or misaligned by a chosen number
// of bytes and shifted past it, each recorded with its owner so that a test can walk and free
// them; kqObject is how a test reaches the objects that own blocks.
#include "kqstring.h"

// The base of objects that own blocks (the typed data vectors); the base does nothing.
class kqObject {
public:
    // Virtual so that an owner may be deleted through this base.
    virtual ~kqObject() = default;
    // The number of bytes of the object's data.
    virtual int objectSize() const { return 0; }
    // A one-line description of the object.
    virtual kqString objectInfo() const { return kqString(); }
    // Makes a reserve copy of the data.
    virtual bool reserveCopy() { return false; }
    // Copies the reserve back into the data.
    virtual bool setReservedCopy() { return false; }
    // Releases the reserve copy.
    virtual void deleteReservedCopy() {}
};

// Owner tags: the owner of a plain buffer, and of a sub-object (listings skip those blocks).
extern kqObject* const MEM_OBJECT_IS_BUFFER;
extern kqObject* const MEM_OBJECT_IS_SUBOBJECT;

constexpr int KQ_ALIGN_DEF = 64; // the default alignment
extern int KQ_ALIGN_MAX;         // the alignment of every block, the modulus of misalignments

// A block of size bytes, shift bytes (rounded up to the alignment) past an aligned start and
// misaligned by misalign modulo KQ_ALIGN_MAX; null, with a failure message, when it cannot be
// had. A negative misalignment m gives a pointer KQ_ALIGN_MAX + m bytes past a boundary.
void* kqMalloc(int size, int misalign, int shift, void* owner);
// The same without an owner, also stored in out.
void* kqMalloc(void*& out, int size, int misalign, int shift);
// Frees a block kqMalloc gave; any other pointer is left alone.
void kqFree(void* p);
// Whether p is a live block, with its size and owner through the pointers that are not null.
bool kqMallocInfo(void* p, int* size, void** owner);
// The first live block in allocation order (null when none); the walk goes on from the next.
void* kqMallocFirst(int* size, void** owner);
// The block at the walk's cursor, which moves on; null at the end.
void* kqMallocNext(int* size, void** owner);
// Forgets every record; the blocks stay allocated until the process ends, right after.
void kqFreeAll();

// Bytes added to the running shift between consecutive vectors of a test.
int kqGetVectorShift();
void kqSetVectorShift(int shift);
// The misalignment of vectors that ask for one, stored modulo KQ_ALIGN_MAX.
int kqGetVectorAlign();
void kqSetVectorAlign(int align);
// Whether only a test's first vector is misaligned.
bool kqGetAlignSrc();
void kqSetAlignSrc(bool first);
// Whether a typed vector's misalignment counts bytes (true) or elements of its type.
bool kqGetAlignByByte();
void kqSetAlignByByte(bool byByte);
// Changes the alignment of later blocks; only a positive power of two is taken.
void kqSetAlignMax(int align);
