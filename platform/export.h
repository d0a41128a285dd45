// Marks the functions and types the platform library exports; everything
// else in the library stays hidden.
#pragma once

#if defined(CORVANE_PLATFORM_BUILD)
#define CORVANE_PLATFORM_API __attribute__((visibility("default")))
#else
#define CORVANE_PLATFORM_API
#endif
