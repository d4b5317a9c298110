// The plant control system's shared-memory variable library: the five calls
// the instrument makes. Texts are NUL-terminated byte strings.
//
//   MemShOpen(exe)              1 or more: link open; 0 or less: no link
//   MemShGetIdentVarName(name)  identifier of a plant variable (> 0 when known)
//   MemShReadVar(id, buffer)    0: the variable's bytes are in BUFFER, exactly
//                               its size (1, 8 or 64), never more
//   MemShWriteVar(id, text)     0: TEXT and its NUL are in the variable; a
//                               text that does not fit is refused, not cut
//   MemShClose()                result of closing the link
#pragma once

#include <cstdint>

#ifdef _WIN32
#define MEMSH_CALL __stdcall
#ifdef sh_EXPORTS  // building the stand-in libsh.dll itself
#define MEMSH_API __declspec(dllexport)
#else
#define MEMSH_API __declspec(dllimport)
#endif
#else
#define MEMSH_CALL
#define MEMSH_API __attribute__((visibility("default")))
#endif

extern "C" {
MEMSH_API int32_t MEMSH_CALL MemShOpen(const char* executablePath);
MEMSH_API int32_t MEMSH_CALL MemShGetIdentVarName(const char* name);
MEMSH_API int32_t MEMSH_CALL MemShReadVar(int32_t ident, void* buffer);
MEMSH_API int32_t MEMSH_CALL MemShWriteVar(int32_t ident, const char* text);
MEMSH_API int32_t MEMSH_CALL MemShClose(void);
}
