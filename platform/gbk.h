// GBK (code page 936) <-> UTF-8 conversion through iconv. Decoding uses
// GB18030 so that every code page 936 sequence decodes; encoding uses GBK
// and replaces what GBK cannot hold with '?'.
#pragma once
#include <cstddef>

constexpr char kGbkReplacement = '?';

// Both write at most out_cap - 1 bytes plus a NUL, never split a character,
// and return the number of bytes written (without the NUL).
// A lone lead byte or an invalid sequence decodes as '?'.
size_t gbk_to_utf8(const char* gbk, size_t len, char* out, size_t out_cap);
size_t utf8_to_gbk(const char* utf8, size_t len, char* out, size_t out_cap);

// True for a byte that begins a double-byte GBK character (0x81-0xFE).
inline bool gbk_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
