// Text encodings: decode one character at a time so the font code can step through
// a string by the byte count each call reports.
#pragma once

// The code point of the UTF-8 sequence at text, or -1 when it is malformed or cut
// short (a terminating zero ends it). On success the length (1 to 4) goes to
// byteCount when not null; on failure byteCount is left unchanged. Only the
// two-byte form is checked for overlong encodings.
int decodeUTF8(const char* text, int* byteCount);

// The code point of the UTF-16 unit or surrogate pair at text, or -1 for a lone
// or unpaired surrogate. On success 2 or 4 goes to byteCount when not null.
// A byte-order mark is returned as 0xFEFF, not interpreted.
int decodeUTF16(const char* text, int* byteCount, bool bigEndian);
