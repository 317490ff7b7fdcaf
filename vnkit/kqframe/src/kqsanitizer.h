#pragma once
// KQ_ADDRESS_SANITIZER is defined in builds that run under AddressSanitizer, whose leak checker
// must be told about memory left allocated on purpose. GCC defines __SANITIZE_ADDRESS__; clang
// answers through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KQ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KQ_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(KQ_ADDRESS_SANITIZER)
#include <sanitizer/lsan_interface.h>
#endif
