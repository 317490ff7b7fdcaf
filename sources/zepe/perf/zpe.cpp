#include "zpe.h"

#include "kqentrypoints.h"
#include "kqreg.h"
#include "measured_crcs.h"

#include <utility>

namespace {

// Bit 27 of EDX of the extended leaf 0x80000001: the processor has RDTSCP.
constexpr unsigned int kHighestExtendedLeaf = 0x80000000;
constexpr unsigned int kExtendedFeatures = 0x80000001;
constexpr int kEax = 0;
constexpr int kEdx = 3;
constexpr int kRdtscpBit = 27;

// Constant-initialised: the units register the binding before this unit starts.
zpFeatureQuery featureQuery = nullptr;

ZepStatus askFeatureQuery(Zep64u* mask, unsigned int regs[4]) {
    return (featureQuery != nullptr ? featureQuery : zepGetCpuFeatures)(mask, regs);
}

// One raw leaf through the library's feature query; false when the query failed. The four words
// are zeroed first, so a query that writes nothing reads as a processor without the feature.
bool readLeaf(unsigned int leaf, unsigned int regs[4]) {
    Zep64u mask = ZEP_CPUID_REQUEST;
    regs[0] = leaf;
    regs[1] = regs[2] = regs[3] = 0;
    const bool answered = askFeatureQuery(&mask, regs) == zepStsNoErr;
    if (!answered)
        regs[0] = regs[1] = regs[2] = regs[3] = 0;
    return answered;
}

// The waiting pair only where the processor says it has the instruction: a failed query, or a
// leaf above the highest one, would otherwise bind an instruction that faults.
bool hasRdtscp() {
    unsigned int regs[4];
    if (!readLeaf(kHighestExtendedLeaf, regs) || regs[kEax] < kExtendedFeatures)
        return false;
    return readLeaf(kExtendedFeatures, regs) && ((regs[kEdx] >> kRdtscpBit) & 1) != 0;
}

} // namespace

zpFeatureQuery zpSetFeatureQuery(zpFeatureQuery query) {
    return std::exchange(featureQuery, query);
}

void zpSetZepEnvironment() {
    zep_GetCpuFeatures = zepGetCpuFeatures;
    zep_GetEnabledCpuFeatures = zepGetEnabledCpuFeatures;
    zep_Init = zepInit;
    zep_SetCpuFeatures = zepSetCpuFeatures;
    zep_GetMaxCacheSizeB = zepGetMaxCacheSizeB;
    zep_GetStatusString = zepGetStatusString;
    const bool rdtscp = hasRdtscp();
    zep_StartCpuClocks = rdtscp ? zepStartTscp : zepStartTsc;
    zep_StopCpuClocks = rdtscp ? zepStopTscp : zepStopTsc;
    zep_SetNumThreads = zepSetNumThreads;
    zep_GetNumThreads = zepGetNumThreads;
}

const ZepLibraryVersion* zpGetZepVersion_zepe() {
    return zepeGetLibVersion();
}

// This unit starts after the test units: its binding is the last registered, the one called.
static const bool regZepEnvironment = kqRegZepEnvironment(zpSetZepEnvironment);
static const bool regVersion_zepe = kqRegZepVersion(zpGetZepVersion_zepe);

static const bool hot_zepsAdd_32f = kqRegHotFunction("zepsAdd_32f");
static const bool hot_zepsConv_32f = kqRegHotFunction("zepsConv_32f");
static const bool hot_zepsCopy_8u = kqRegHotFunction("zepsCopy_8u");
static const bool hot_zepsCrossCorr_32f = kqRegHotFunction("zepsCrossCorr_32f");
static const bool hot_zepsDFTFwd_CToC_32f = kqRegHotFunction("zepsDFTFwd_CToC_32f");
static const bool hot_zepsDotProd_32f = kqRegHotFunction("zepsDotProd_32f");
static const bool hot_zepsFFTFwd_CToC_32f = kqRegHotFunction("zepsFFTFwd_CToC_32f");
static const bool hot_zepsFilterMedian_32f_I = kqRegHotFunction("zepsFilterMedian_32f_I");
static const bool hot_zepsFIR_32f = kqRegHotFunction("zepsFIR_32f");
static const bool hot_zepsIIR_32f = kqRegHotFunction("zepsIIR_32f");
static const bool hot_zepsMul_32fc = kqRegHotFunction("zepsMul_32fc");

// Empty until regTestParameters names them.
kqStepIterator<int> g_vectorLength;
kqStepIterator<int> g_corrLength;
kqStepIterator<int> g_fftOrder;
kqStepIterator<int> g_firOrder;
kqStepIterator<int> g_iirOrder;
kqStepIterator<int> g_nearestLength;

static const bool regParms = kqRegParmFunc(regTestParameters);

namespace {

struct StepParm {
    kqStepIterator<int>& parm;
    const char* name;
    int first;
    int last;
    int step;
    StepOprtn oprtn;
};

const StepParm kStepParms[] = {
    {g_vectorLength, "VectorLength", kFirstVectorLength, kLastVectorLength, kVectorLengthFactor,
     kStepMultiply},
    {g_corrLength, "Corr_Length", 8, 32768, 4, kStepMultiply},
    {g_fftOrder, "FFT_Order", 4, 20, 1, kStepAdd},
    {g_firOrder, "FIR_Order", 8, 128, 4, kStepMultiply},
    {g_iirOrder, "IIR_Order", 1, 12, 1, kStepAdd},
    {g_nearestLength, "FindNearest_TableLength", 32, 32768, 4, kStepMultiply},
};

// A length sizes a buffer: none below one element is read.
constexpr int kShortestVector = 1;

} // namespace

void regTestParameters() {
    // The registration keeps pointers, so the parameters are registered before they are named.
    for (const StepParm& p : kStepParms)
        kqRegParm(p.parm);
    for (const StepParm& p : kStepParms) {
        p.parm.reset();
        p.parm.init(0, p.name, "");
        p.parm.m_first = p.first;
        p.parm.m_last = p.last;
        p.parm.m_step = p.step;
        p.parm.m_oprtn = p.oprtn;
        kqStepIterator<int>::validate(p.parm.m_first, p.parm.m_last, p.parm.m_step, p.parm.m_oprtn,
                                      p.parm.m_descending);
    }
    g_vectorLength.setLowerBound(kShortestVector);
}

namespace {

// Reads one size of a region from its word; false when the word is not a number, a blank one
// included, which the integer read takes without an error.
bool readSize(int& size, kqString& word) {
    size << word;
    return !word.error && !kqIsBlankText(word);
}

} // namespace

kqString& operator<<(kqString& text, ZepsROI roi) {
    text << "(" << roi.width << ", " << roi.height << ")";
    return text;
}

ZepsROI& operator<<(ZepsROI& roi, kqString& text) {
    kqString first;
    kqString second;
    const int words = text.parse(first, second, " {}(),;");
    // A missing word reads as 0; a word that is not a number keeps the earlier value, as every
    // integer read does.
    const bool widthRead = words >= 1 && readSize(roi.width, first);
    const bool heightRead = words >= 2 && readSize(roi.height, second);
    if (words < 1)
        roi.width = 0;
    if (words < 2)
        roi.height = 0;
    text.error = !widthRead || !heightRead || roi.width <= 0 || roi.height <= 0;
    return roi;
}
