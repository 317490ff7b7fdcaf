#pragma once
// zpTest, the base of the product layer's tests: the function name parsed by the product
// grammar, which gives the test order and the three CSV function cells; the status check that
// turns a library status into a result and a "--ZEP FAIL. " or "--ZEP NOTE. " line; the
// listing of the test allocator's blocks at the data message level; and the registration of a
// 2-D size parameter, wrapped in a cache-size iterator under -C.
#include "kqtest.h"
#include "zpdefault.h"
#include "zpfunc.h"
#include "zpvector.h"

class zpTest : public kqTest {
public:
    zpFunc parsedName; // the function name as kqTest stored it

    // Under true a positive library status counts as success and writes nothing; each run
    // sets it back to false.
    static bool m_checkErrorsOnly;

    zpTest(kqCallFunc funcCall, kqInitFunc funcInit, kqLoopTimer loopMethod, kqStatTimer statMethod,
           kqString name, kqString sourcePath, kqString tag);
    ~zpTest() override = default;

    // Starts every test's random data from the same seed.
    int run() override;
    // The product order of the two function names; the other name is parsed afresh, so any
    // test compares.
    int compareFunc(const kqTest* other) const override;
    // Three cells: prefix and base, the type text, the descriptor.
    void funcToCstrm() override;
    // Only a 32f or 64f function counts operations.
    bool isFloatFunction() override;
    // Lists the blocks that have an owner other than a sub-object, numbered from 1, at the data
    // message level; 0 and nothing written when the console does not show data.
    int printAllMemoryBlocks(kqString title) override;
    // kqTest's text with its first "KQ_" turned into "ZP_".
    kqString regInfo() override;

    virtual void printFirstDebugLine(kqString title);
    virtual void printLastDebugLine(kqString title);
    virtual void printFirstBlockLine(int number, kqObject* owner, int size);
    virtual void printLastBlockLine(int number, kqObject* owner);
    virtual void printVectorBlock(zpVector* vector);
    virtual void printByteBlock(void* data, int size);

    // 1 for status 0 (and for a positive one under m_checkErrorsOnly) without a word; else the
    // failure (9) or note (5) line naming the function when one is given, the running test's
    // worst result raised as the console counts it, and 9 or 5.
    static kqResult checkStatus(int status, kqString function);
    kqResult checkStatus(int status);

    using kqTest::regCacheParm;
    // Attaches a 2-D size parameter; under -C the test's first one is wrapped in a cache-size
    // iterator that checks the image's size (all data's without one) and resizes through
    // resize (its own rescaling when null).
    void regCacheParm(kqIterator<ZepiSize>& size, zpImage& image, kqResizeFunc resize);
    void regCacheParm(kqIterator<ZepiSize>& size, kqResizeFunc resize);
};
