#pragma once
// The cache-size iterator: a parameter whose two values measure a test once with data that
// fit in the processor's largest cache ("inCache") and once with data clearly larger than it
// ("outofCache"). For each mode it resizes the wrapped size parameter by powers of two until
// the data the test built fit the mode's size window.
#include "kqbase.h"
#include "kqiterator.h"

// Replaces the resizing of the wrapped parameter: given the parameter, the size in bytes, the
// target size and whether to step by one doubling or halving; true when it resized.
using kqResizeFunc = bool (*)(kqParameter* cacheParm, int size, int target, bool step);

// The largest-cache query the windows are built on: a status (0 for success) and the size in
// bytes through the pointer. The library's own query is in force unless a test replaces it
// here to make it fail; null puts the library's back. Returns the query in force before.
using kqCacheSizeQuery = int (*)(int* pSize);
kqCacheSizeQuery kqSetCacheSizeQuery(kqCacheSizeQuery query);

class kqCacheIterator : public kqIterator<int> {
public:
    enum Mode : int { kInCache = 0, kOutOfCache = 1 };
    static constexpr int kMaxAttempts = 12; // resizing gives up after the 11th resize

    kqParameter* cacheParm; // the wrapped size parameter; not owned
    kqObject* object;       // the data object whose size is checked, or null; not owned
    int attempts;           // resizes since the mode began or the size last fitted
    int objectSize;         // bytes of the object (of all blocks without one) at the last check
    int totalSize;          // bytes of all recorded blocks at the last check
    bool lastTooBig;        // the last check found the data larger than the window
    double lowFactor;       // the in-cache lower bound as a fraction of the cache size
    kqString info;          // the size notes since the mode began
    kqResizeFunc resizeFunc;

    kqCacheIterator(kqParameter& cacheParm, kqObject* object, kqResizeFunc resizeFunc = nullptr);
    ~kqCacheIterator() override = default;

    // The test reads, prints and writes the wrapped parameter's value.
    kqString valueString() const override { return cacheParm->valueString(); }
    kqString defaultString() const override { return cacheParm->defaultString(); }
    kqString validString() const override { return cacheParm->validString(); }
    kqString description() const override { return cacheParm->description(); }
    kqString prompt() const override { return cacheParm->prompt(); }
    kqOStream& toOStream(kqOStream& stream) const override { return cacheParm->toOStream(stream); }
    kqCStream& toCStream(kqCStream& stream) const override { return cacheParm->toCStream(stream); }
    kqIStream& fromIStream(kqIStream& in) override { return cacheParm->fromIStream(in); }

    // The next mode, starting the wrapped parameter afresh at its first value.
    bool nextValue() override;
    // After a failed check: false when resizing gives up, else the result of setNewValue.
    virtual bool repeatValue();
    // Resizes the wrapped parameter; the base cannot and gives false.
    virtual bool setNewValueToParm(int size, int target, bool step);

    // Whether the data now allocated fit the mode's window; notes a misfit.
    bool validateSize();
    // Resizes towards the window's bound that was missed; false when that cannot be done.
    bool setNewValue();
    kqString getComment() const;
    int lowSize() const;
    int highSize() const;
    // The largest cache in bytes; 0 when the query fails.
    static int cacheSize();
    int getObjectSize() const;
    // Bytes of all live recorded blocks.
    static int getTotalSize();
    // Writes the notes as an error message when the console shows only errors and notes.
    void outputInfo() const;

protected:
    // Resizes the wrapped parameter, a kqDefault_NSC<T>, through update (a size iterator's
    // updateValue); false when it is none or the new value cannot be had.
    template <class T>
    bool resizeWrapped(bool (*update)(T&, int, int, bool), int size, int target, bool step) {
        auto* parm = dynamic_cast<kqDefault_NSC<T>*>(cacheParm);
        if (parm == nullptr)
            return false;
        T value = parm->value();
        if (!update(value, size, target, step))
            return false;
        parm->m_value = value;
        return true;
    }
};

// The cache-size iterator of an int size parameter.
class kqCacheIteratorInt : public kqCacheIterator {
public:
    using kqCacheIterator::kqCacheIterator;
    ~kqCacheIteratorInt() override = default;

    bool setNewValueToParm(int size, int target, bool step) override;
    // Scales v as size must scale to meet target: with step by one doubling (size below
    // target) or halving, else by the power of two that puts size just below target. True
    // when the new v is above 0; a target of 0 or less, a size of 0 or less without step, or
    // a result beyond the int range cannot be had: false, and v is unchanged.
    static bool updateValue(int& v, int size, int target, bool step);
};
