// The decoding of a file's bytes: an XML document keeps the encoding it
// names, and what the decoder met is told to the reader.
#include <gtest/gtest.h>

#include <string>

#include "platform/TextDecoder.h"

namespace {

struct Decoded {
  std::wstring text;
  TextDecodeNote note;
};

Decoded Decode(const std::string& bytes) {
  Decoded d;
  d.text = DecodeFileText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &d.note).GetString();
  return d;
}

TEST(TextDecoder, InvalidBytesOfAnXMLDocumentAreNamedNotReadAsAnotherEncoding) {
  struct Case {
    std::string bytes;
    TextDecodeNote::Kind kind;
    int line;
    const char* encoding;
  };
  const Case cases[] = {
      // Declared UTF-8 with one invalid byte: "café" must not turn into mojibake.
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xC3\xA9</a>\n<b>\xFF</b>", TextDecodeNote::kInvalidBytes, 3,
       "utf-8"},
      // A declaration without encoding, and no declaration: UTF-8 all the same.
      {"<?xml version=\"1.0\"?>\r\n<a>\r\n\xE9</a>", TextDecodeNote::kInvalidBytes, 3, "UTF-8"},
      {"<main>\n\xC3</main>", TextDecodeNote::kInvalidBytes, 2, "UTF-8"},
      // A byte-order mark says UTF-8.
      {"\xEF\xBB\xBFPROGRAM P\n(* \xFF *)", TextDecodeNote::kInvalidBytes, 2, "UTF-8"},
      // Module text without a declaration may still be Windows-1252.
      {"PROGRAM P\n\n(* caf\xE9 *)\nEND_PROGRAM", TextDecodeNote::kWindows1252, 3, "UTF-8"},
      // Valid text in each encoding.
      {"<?xml version=\"1.0\"?><a>caf\xC3\xA9</a>", TextDecodeNote::kClean, 0, "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80\xFF</a>", TextDecodeNote::kClean, 0, "windows-1252"},
      {"PROGRAM P END_PROGRAM", TextDecodeNote::kClean, 0, ""},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.note.kind, c.kind) << c.bytes;
    EXPECT_EQ(d.note.line, c.line) << c.bytes;
    EXPECT_EQ(d.note.encoding, c.encoding) << c.bytes;
  }
  // The characters that are valid keep their value.
  const Decoded mixed = Decode("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>caf\xC3\xA9\xFF</a>");
  EXPECT_NE(mixed.text.find(L"caf\xE9"), std::wstring::npos);
  EXPECT_EQ(mixed.text.find(L"\xC3"), std::wstring::npos);
  EXPECT_EQ(Decode("PROGRAM P (* caf\xE9 *)").text, L"PROGRAM P (* caf\xE9 *)");
}

TEST(TextDecoder, LoneSurrogateOfUtf16IsAnInvalidByte) {
  // "<a>" LF, then a high surrogate followed by "b", little endian with a mark.
  const std::string bytes("\xFF\xFE<\0a\0>\0\n\0\x00\xD8" "b\0", 14);
  const Decoded d = Decode(bytes);
  EXPECT_EQ(d.note.kind, TextDecodeNote::kInvalidBytes);
  EXPECT_EQ(d.note.line, 2);
  EXPECT_EQ(d.note.encoding, "UTF-16");
  const std::string valid("\xFF\xFE<\0a\0>\0", 8);
  EXPECT_EQ(Decode(valid).note.kind, TextDecodeNote::kClean);
  EXPECT_EQ(Decode(valid).text, L"<a>");
}

TEST(TextDecoder, CleanUtf8IsToldExactlyWhenTheDecodingIsTheUtf8Reading) {
  struct Case {
    std::string bytes;
    bool clean;
    std::size_t mark;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?><a>caf\xC3\xA9</a>", true, 0},
      {"\xEF\xBB\xBF<a>caf\xC3\xA9</a>", true, 3},
      {"\xEF\xBB\xBF\xEF\xBB\xBF<a/>", true, 3},
      // Every byte ASCII: the same text in whatever encoding is named.
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>x</a>", true, 0},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>x</a>", true, 0},
      {"<?xml version=\"1.0\" encoding=\"x-unknown\"?><a>\xC3\xA9</a>", true, 0},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xC3\xA9</a>", false, 0},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xC3\xA9</a>", false, 0},
      {"<a>caf\xE9</a>", false, 0},
      {"\xEF\xBB\xBF<a>caf\xE9</a>", false, 3},
      {"PROGRAM P caf\xE9", false, 0},
      {std::string("\xFF\xFE<\0a\0/\0>\0", 10), false, 0},
      {std::string("<\0?\0x\0", 6), false, 0},
      {"", true, 0},
  };
  for (const Case& c : cases) {
    std::size_t mark = 99;
    const bool clean =
        DecodesAsCleanUtf8(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &mark);
    EXPECT_EQ(clean, c.clean) << c.bytes;
    EXPECT_EQ(mark, c.mark) << c.bytes;
    if (!clean) continue;
    // What it promises: the decoding gives the UTF-8 reading after the mark, with nothing to note.
    const Decoded d = Decode(c.bytes);
    EXPECT_EQ(d.note.kind, TextDecodeNote::kClean) << c.bytes;
    EXPECT_EQ(d.text, Utf8ToWide(c.bytes.data() + mark, c.bytes.size() - mark)) << c.bytes;
  }
}

}  // namespace
