// Marks the library's public classes and functions. In a shared build
// every other symbol stays hidden, so that only the interface documented
// in the headers is exported and can be relied on.
#ifndef ZEMBRI_COMMON_ZEMBRIEXPORT_H
#define ZEMBRI_COMMON_ZEMBRIEXPORT_H

#if defined(ZEMBRI_SHARED)
#if defined(_WIN32)
#if defined(ZEMBRI_BUILDING)
#define ZEMBRI_EXPORT __declspec(dllexport)
#else
#define ZEMBRI_EXPORT __declspec(dllimport)
#endif
#else
#define ZEMBRI_EXPORT __attribute__((visibility("default")))
#endif
#else
#define ZEMBRI_EXPORT
#endif

// A member of an exported class that only the library itself calls.
#if defined(ZEMBRI_SHARED) && !defined(_WIN32)
#define ZEMBRI_INTERNAL __attribute__((visibility("hidden")))
#else
#define ZEMBRI_INTERNAL
#endif

// Inline every call in the function whose definition the unit holds: the
// glyph passes use it to take in the search they call once a glyph.
#if defined(__GNUC__)
#define ZEMBRI_FLATTEN __attribute__((flatten))
#else
#define ZEMBRI_FLATTEN
#endif

// Inline the function at every call: the state machines' actions, each
// called from the two copies of the machines' loop (driveSteps), which
// clang would otherwise call once a step.
#if defined(__GNUC__)
#define ZEMBRI_ALWAYS_INLINE __attribute__((always_inline))
#else
#define ZEMBRI_ALWAYS_INLINE
#endif

// Never inline the function: a rarer path (the 'mort' state table's reads)
// kept out of the common one's function, whose frame it would widen.
#if defined(__GNUC__)
#define ZEMBRI_NEVER_INLINE __attribute__((noinline))
#else
#define ZEMBRI_NEVER_INLINE
#endif

#endif
