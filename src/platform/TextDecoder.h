#pragma once
// The decoding of a file's bytes into text, one rule for every file the
// library reads: a byte-order mark decides (UTF-8, UTF-16 LE or BE); else
// the encoding an XML declaration names (UTF-8, UTF-16, ISO-8859-1,
// windows-1252); else valid UTF-8; else Windows-1252.
//
// An XML document (a byte-order mark, or markup as its first character)
// has the encoding its mark or declaration names, UTF-8 when it names none:
// bytes invalid in it are not read in another encoding. Only text that is
// no XML, or XML naming an encoding not known here, falls back to
// Windows-1252.

#include <cstddef>
#include <string>

#include "platform/CString.h"

// What the decoding met, for the reader to report.
struct TextDecodeNote {
  enum Kind {
    kClean,            // every byte read in the text's encoding
    kInvalidBytes,     // an XML document holds bytes invalid in its encoding
    kWindows1252,      // not valid UTF-8: read as Windows-1252 instead
  };
  Kind kind = kClean;
  int line = 0;          // the line (from 1) of the first invalid byte
  std::string encoding;  // the encoding of the document or the text, as named
};

// The text of the bytes; an invalid byte of an XML document reads as U+FFFD
// (the caller refuses the document when note says so).
CString DecodeFileText(const unsigned char* bytes, std::size_t length, TextDecodeNote* note = nullptr);

// Whether DecodeFileText gives the UTF-8 reading of the bytes, with nothing
// to note: a UTF-8 byte-order mark (*markLength 3) or none (0), every byte
// valid UTF-8, and an encoding read as UTF-8 (none named, UTF-8, or one
// not known here; any, when every byte is ASCII). A reader may then hand
// the bytes after the mark on as the text.
bool DecodesAsCleanUtf8(const unsigned char* bytes, std::size_t length, std::size_t* markLength);
