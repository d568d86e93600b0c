#pragma once
/* The desktop window system's entries that the player uses to find its own top-level window and set its title.
   Window handles are pointer-sized; titles are UTF-16 and NUL-terminated. Results may be ignored. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t (*DeskWinEnumProc)(intptr_t hwnd, intptr_t lParam); /* returns 0 to stop */

int32_t DeskWin_EnumWindows(DeskWinEnumProc callback, intptr_t lParam);
uint32_t DeskWin_GetWindowThreadProcessId(intptr_t hwnd, uint32_t* processId);
int32_t DeskWin_SetWindowTextW(intptr_t hwnd, const char16_t* title);

#ifdef __cplusplus
}
#endif
