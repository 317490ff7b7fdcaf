#include "kqbase.h"

#include "kqstream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kqsanitizer.h"

namespace {

kqObject bufferTag;
kqObject subobjectTag;

} // namespace

// Constant addresses: usable from any unit's start-up, whatever the order of the units.
kqObject* const MEM_OBJECT_IS_BUFFER = &bufferTag;
kqObject* const MEM_OBJECT_IS_SUBOBJECT = &subobjectTag;

int KQ_ALIGN_MAX = KQ_ALIGN_DEF;

namespace {

// Constant-initialised, so that an allocation from another unit's start-up already sees them.
int ALIGN_BYTES = KQ_ALIGN_DEF;
int ALIGN_MASK = -KQ_ALIGN_DEF;
int VectorShift = 512;
int VectorAlign = 0;
bool AlignSrc = true;
bool AlignByByte = true;

// The C allocation's address is kept in the word this far before the aligned start.
constexpr size_t kRawWordOffset = 128;
// Room besides the block and the rounding: the 128 bytes before start that hold the word,
// and a margin behind the block.
constexpr size_t kHeadroom = 256;

struct Address {
    char* start;
    void* ptr;
    int size;
    kqObject* owner;
    void* raw; // what to free: the in-band copy before start is within reach of an underrun
};

class AddressList : public kqList<Address> {
public:
    iterator cursor = sentinel;
};

AddressList* pAddressList = nullptr;

// size + shift + m + 2 * KQ_ALIGN_MAX + kHeadroom, or false when it does not fit in size_t.
bool rawBytes(int size, int shift, int m, size_t& total) {
    const size_t align = static_cast<size_t>(KQ_ALIGN_MAX);
    const size_t margin = align + static_cast<size_t>(KQ_ALIGN_MAX + m) + kHeadroom; // m > -align
    return !__builtin_add_overflow(static_cast<size_t>(size), static_cast<size_t>(shift), &total) &&
           !__builtin_add_overflow(total, margin, &total);
}

// The first boundary more than kRawWordOffset bytes past raw.
char* alignedStart(void* raw) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t mask = static_cast<uintptr_t>(static_cast<intptr_t>(ALIGN_MASK));
    const uintptr_t start = (at + kRawWordOffset + ALIGN_BYTES) & mask;
    return static_cast<char*>(raw) + (start - at);
}

// shift rounded up to the alignment, then m bytes past the boundary (KQ_ALIGN_MAX + m for m
// below 0): the mask m - KQ_ALIGN_MAX keeps the bits above the alignment and those of m. For m
// below 0 the pointer may lie before start, so the distance is signed.
void* alignedPointer(char* start, int shift, int m) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(start);
    const uintptr_t mask = static_cast<uintptr_t>(static_cast<intptr_t>(m - KQ_ALIGN_MAX));
    const uintptr_t ptr = (at + shift + KQ_ALIGN_MAX - 1) & mask;
    return start + static_cast<intptr_t>(ptr - at);
}

kqString describe(const Address& block) {
    kqString text;
    text << "size:" << block.size << "  address:" << static_cast<const void*>(block.start)
         << "  alignedPointer:" << static_cast<const void*>(block.ptr);
    return text;
}

void reportFailure(int size) {
    g_ostrm << MSG_FAIL << "-- Memory fault: can't allocate " << size << " bytes\n" << MSG_END;
}

// Freeing runs from destructors, so memory that runs out never leaves it: the line is whole
// before any of it is written, and the block is freed without it. A block not recorded (null)
// shows no description.
void reportFreed(const Address* block) {
    try {
        const kqString line =
            kqString(" - kqFree: ") + (block != nullptr ? describe(*block) : kqString()) + "\n";
        g_ostrm << MSG_MEMORY << line << MSG_END_FLUSH;
    } catch (const std::bad_alloc&) {
        // A trace line only.
    }
}

AddressList::iterator findBlock(void* p) {
    AddressList::iterator node = pAddressList->head;
    while (node != pAddressList->sentinel && node->value.ptr != p)
        node = node->next;
    return node;
}

// Gives the block at node through the pointers that are not null.
void* blockAt(AddressList::iterator node, int* size, void** owner) {
    if (size != nullptr)
        *size = node->value.size;
    if (owner != nullptr)
        *owner = node->value.owner;
    return node->value.ptr;
}

} // namespace

// A size or shift below 0 would place the block outside its allocation: it cannot be had.
void* kqMalloc(int size, int misalign, int shift, void* owner) {
    const int m = misalign % KQ_ALIGN_MAX;
    size_t total = 0;
    void* raw = nullptr;
    if (size >= 0 && shift >= 0 && rawBytes(size, shift, m, total))
        raw = std::malloc(total);
    if (raw == nullptr) {
        reportFailure(size);
        return nullptr;
    }
    char* start = alignedStart(raw);
    std::memcpy(start - kRawWordOffset, &raw, sizeof raw);
    const Address block = {start, alignedPointer(start, shift, m), size,
                           static_cast<kqObject*>(owner), raw};
    if (pAddressList == nullptr)
        pAddressList = new AddressList;
    pAddressList->insert(pAddressList->sentinel, block);
    g_ostrm << MSG_MEMORY << " - kqMalloc: " << describe(block) << "\n" << MSG_END_FLUSH;
    return block.ptr;
}

void* kqMalloc(void*& out, int size, int misalign, int shift) {
    out = kqMalloc(size, misalign, shift, nullptr);
    return out;
}

void kqFree(void* p) {
    if (pAddressList == nullptr || p == nullptr)
        return;
    const AddressList::iterator node = findBlock(p);
    const bool recorded = node != pAddressList->sentinel;
    reportFreed(recorded ? &node->value : nullptr);
    if (!recorded)
        return;
    void* raw = node->value.raw;
    const bool atCursor = pAddressList->cursor == node;
    const AddressList::iterator next = pAddressList->erase(node);
    if (atCursor)
        pAddressList->cursor = next; // a walk in progress goes on with the next block
    std::free(raw);
}

bool kqMallocInfo(void* p, int* size, void** owner) {
    if (pAddressList == nullptr || p == nullptr)
        return false;
    const AddressList::iterator node = findBlock(p);
    if (node == pAddressList->sentinel)
        return false;
    blockAt(node, size, owner);
    return true;
}

void* kqMallocFirst(int* size, void** owner) {
    if (pAddressList == nullptr)
        return nullptr;
    pAddressList->cursor = pAddressList->head;
    return kqMallocNext(size, owner);
}

void* kqMallocNext(int* size, void** owner) {
    if (pAddressList == nullptr || pAddressList->cursor == pAddressList->sentinel)
        return nullptr;
    const AddressList::iterator node = pAddressList->cursor;
    pAddressList->cursor = node->next;
    return blockAt(node, size, owner);
}

// The leak checker of the sanitizer build is told that these blocks are left on purpose.
void kqFreeAll() {
    if (pAddressList == nullptr)
        return;
#if defined(KQ_ADDRESS_SANITIZER)
    for (const Address& block : *pAddressList)
        __lsan_ignore_object(block.raw);
#endif
    delete pAddressList;
    pAddressList = nullptr;
}

int kqGetVectorShift() {
    return VectorShift;
}

void kqSetVectorShift(int shift) {
    VectorShift = shift;
}

int kqGetVectorAlign() {
    return VectorAlign;
}

void kqSetVectorAlign(int align) {
    VectorAlign = align % KQ_ALIGN_MAX;
}

bool kqGetAlignSrc() {
    return AlignSrc;
}

void kqSetAlignSrc(bool first) {
    AlignSrc = first;
}

bool kqGetAlignByByte() {
    return AlignByByte;
}

void kqSetAlignByByte(bool byByte) {
    AlignByByte = byByte;
}

// The masks and the modulus need a power of two; anything else would misplace every block.
void kqSetAlignMax(int align) {
    if (align <= 0 || (align & (align - 1)) != 0)
        return;
    KQ_ALIGN_MAX = align;
    ALIGN_BYTES = align;
    ALIGN_MASK = -align;
}
