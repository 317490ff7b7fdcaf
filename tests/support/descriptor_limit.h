#pragma once
// Whether this build's processes can be left without a free descriptor.

// Why a process of this build needs descriptors beyond its own files, or null when it does not.
inline const char* whyDescriptorsCannotRunOut() {
#if defined(__SANITIZE_ADDRESS__)
    return "the sanitizers' checks take descriptors of their own (UBSan's type check opens a "
           "pipe), which the limit leaves none for";
#else
    return nullptr;
#endif
}
