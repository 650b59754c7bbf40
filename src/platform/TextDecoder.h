#pragma once
// The decoding of a file's bytes into text, one rule for every file the
// library reads: a byte-order mark decides (UTF-8, UTF-16 LE or BE); else
// the encoding an XML declaration names (UTF-8, UTF-16, ISO-8859-1,
// windows-1252); else valid UTF-8; else Windows-1252.

#include <cstddef>

#include "platform/CString.h"

CString DecodeFileText(const unsigned char* bytes, std::size_t length);
