// OBJ_FORCE_INLINE: for the few small functions the reader runs per line or per number,
// which the compiler's heuristics would otherwise leave as calls once their callers grow.
#pragma once

#if defined(__GNUC__)
#define OBJ_FORCE_INLINE inline __attribute__((always_inline))
#else
#define OBJ_FORCE_INLINE inline
#endif
