// What the XML layer says when a text does not load: entity declarations are
// refused before anything expands, and the parser's reason and line are kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/XMLDocument.h"

namespace {

std::string Narrow(const CString& text) { return WideToUtf8(text.GetString(), text.GetLength()); }

TEST(XMLParseFailure, EveryEntityDeclarationIsRefusedWithItsLine) {
  struct Case {
    const wchar_t* text;
    const char* entity;
    int line;
  };
  const Case cases[] = {
      // One harmless entity, used or not.
      {L"<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ENTITY e \"x\">\n]>\n<a>&e;</a>", "e", 3},
      {L"<!DOCTYPE a [<!ENTITY e \"x\">]><a/>", "e", 1},
      // Expansion without bound: refused at its first declaration.
      {L"<!DOCTYPE a [\n<!ENTITY a0 \"lol\">\n<!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">\n"
       L"<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\">\n]>\n<a b=\"&a2;\">&a2;</a>",
       "a0", 2},
      // Parameter and unparsed entities alike.
      {L"<!DOCTYPE a [\n<!ENTITY % p \"<!ELEMENT a ANY>\">\n]>\n<a/>", "p", 2},
      {L"<!DOCTYPE a [\n<!NOTATION n SYSTEM \"n\">\n<!ENTITY u SYSTEM \"u.bin\" NDATA n>\n]>\n<a/>", "u", 3},
  };
  for (const Case& c : cases) {
    CXMLDocument document;
    EXPECT_FALSE(document.loadXML(c.text)) << c.entity;
    EXPECT_TRUE(document.getDocumentElement().empty()) << c.entity;
    const std::string reason = Narrow(document.GetParseError());
    EXPECT_NE(reason.find(std::string("entity \"") + c.entity + "\""), std::string::npos) << reason;
    EXPECT_EQ(document.GetParseErrorLine(), c.line) << reason;
  }
  // A document type declaration without entities still reads.
  CXMLDocument plain;
  EXPECT_TRUE(plain.loadXML(L"<!DOCTYPE a [<!ELEMENT a ANY>]><a>t</a>"));
  EXPECT_TRUE(plain.GetParseError().IsEmpty());
  EXPECT_EQ(Narrow(plain.getDocumentElement().GetText()), "t");
}

TEST(XMLParseFailure, FileWithEntityIsRefusedToo) {
  const std::string path = ::testing::TempDir() + "xml_entity_" + std::to_string(::getpid()) + ".xml";
  std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                           "<!DOCTYPE a [<!ENTITY e \"x\">]>\n<a>&e;</a>\n";
  CXMLDocument document;
  EXPECT_FALSE(document.load(CString(path.c_str())));
  EXPECT_NE(Narrow(document.GetParseError()).find("entity \"e\""), std::string::npos);
  EXPECT_EQ(document.GetParseErrorLine(), 2);
  std::remove(path.c_str());
}

TEST(XMLParseFailure, ReasonIsTheParsersFirstOnOneLine) {
  struct Case {
    std::wstring text;
    const char* reasonPart;
    int line;
  };
  const Case cases[] = {
      {L"<?xml version=\"1.0\"?>\n<main>\n<tasks>\n</main>\n", "mismatch", 4},
      {L"<a>\n\n<b x='1' x='2'/></a>", "x", 3},
      // Beyond the parser's limits: nesting and the size of one attribute.
      {L"<?xml version=\"1.0\"?>\n<main>\n" + [] {
         std::wstring open, close;
         for (int i = 0; i < 300; ++i) {
           open += L"<a>";
           close += L"</a>";
         }
         return open + close;
       }() + L"\n</main>",
       "depth", 3},
      {L"<?xml version=\"1.0\"?>\n<main>\n<t n=\"" + std::wstring(11000000, L'x') + L"\"/></main>", "AttValue", 3},
  };
  for (const Case& c : cases) {
    CXMLDocument document;
    EXPECT_FALSE(document.loadXML(c.text.c_str()));
    const std::string reason = Narrow(document.GetParseError());
    EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
    EXPECT_EQ(document.GetParseErrorLine(), c.line) << reason;
  }
  // A load that succeeds clears the reason of an earlier one.
  CXMLDocument document;
  EXPECT_FALSE(document.loadXML(L"<a>"));
  EXPECT_FALSE(document.GetParseError().IsEmpty());
  EXPECT_TRUE(document.loadXML(L"<a/>"));
  EXPECT_TRUE(document.GetParseError().IsEmpty());
  EXPECT_EQ(document.GetParseErrorLine(), 0);
}

}  // namespace
