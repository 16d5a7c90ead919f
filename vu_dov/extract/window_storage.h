// The decoding buffers of a record's windows, one per window class: each
// allocated the first time the record decodes a member of its class, kept
// until the record is closed.
#ifndef VU_DOV_EXTRACT_WINDOW_STORAGE_H
#define VU_DOV_EXTRACT_WINDOW_STORAGE_H

#include <stdint.h>

#include "member_window.h"

// The bytes of the decoding buffer that serves a window of dictSize bytes,
// its slack not counted.
uint32_t DecodeBufferBytes(uint32_t dictSize);

// No decoding buffer allocated yet: every handle null.  For a record being
// opened.
void ClearWindowHandles(MemberWindow* member);

// Points `window` at the decoding buffer for a window of 2^dictBits bytes
// (see DecodeBufferBytes), and windowRoomEnd at the end of its room,
// allocating the buffer the first time the record needs it.  False when
// that allocation fails; nothing else changes then.
bool LockWindow(MemberWindow* member, uint32_t dictBits);

// Frees every decoding buffer allocated; the handles null again.
void ReleaseWindows(MemberWindow* member);

#endif
