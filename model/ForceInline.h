// OBJ_FORCE_INLINE: for the few small functions the reader runs per line or per number,
// which the compiler's heuristics would otherwise leave as calls once their callers grow.
// OBJ_NEVER_INLINE: for a loop that is to get an inlining budget of its own.
#pragma once

#if defined(__GNUC__)
#define OBJ_FORCE_INLINE inline __attribute__((always_inline))
#define OBJ_NEVER_INLINE __attribute__((noinline))
#else
#define OBJ_FORCE_INLINE inline
#define OBJ_NEVER_INLINE
#endif
