#include "util/encoding.h"

int decodeUTF8(const char* text, int* byteCount) {
  if (!text) return -1;
  const unsigned char* bytes = (const unsigned char*)text;
  unsigned int b0 = bytes[0];
  if (b0 < 0x80) {
    if (byteCount) *byteCount = 1;
    return (int)b0;
  }

  int length;
  int value;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    value = (int)(b0 & 0x1F);
    // Lead bytes C0 and C1 can only start an overlong form of an ASCII character.
    if (value < 2) return -1;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    value = (int)(b0 & 0x0F);
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    value = (int)(b0 & 0x07);
  } else {
    return -1;
  }

  // Stops at the first byte that is not a continuation (the terminating zero
  // included), so nothing past the end of the text is read.
  for (int i = 1; i < length; i++) {
    unsigned int b = bytes[i];
    if ((b & 0xC0) != 0x80) return -1;
    value = value * 64 + (int)(b & 0x3F);
  }
  if (byteCount) *byteCount = length;
  return value;
}

static unsigned int decodeUTF16Unit(const unsigned char* bytes, bool bigEndian) {
  return bigEndian ? (bytes[0] << 8) | bytes[1] : (bytes[1] << 8) | bytes[0];
}

int decodeUTF16(const char* text, int* byteCount, bool bigEndian) {
  if (!text) return -1;
  const unsigned char* bytes = (const unsigned char*)text;
  unsigned int first = decodeUTF16Unit(bytes, bigEndian);
  if (first < 0xD800 || first > 0xDFFF) {
    if (byteCount) *byteCount = 2;
    return (int)first;
  }
  if (first >= 0xDC00) return -1;

  unsigned int second = decodeUTF16Unit(bytes + 2, bigEndian);
  if (second < 0xDC00 || second > 0xDFFF) return -1;
  if (byteCount) *byteCount = 4;
  return (int)(((first & 0x3FF) << 10) + (second & 0x3FF) + 0x10000);
}
