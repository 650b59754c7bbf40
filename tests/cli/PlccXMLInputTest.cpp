// What plcc says of XML documents it cannot take: entity declarations,
// bytes invalid in the document's encoding, documents beyond the parser's
// limits. Each names the file and the line.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PlccTestSupport.h"

namespace {

using namespace plcc_test;

// Temporary files of this test file are named plcc_xmlin_...
const char* const kTemp = "xmlin";

// Entities that would grow to about a gigabyte of text if expanded.
std::string ExpandingEntities() {
  // Growth is tenfold per level: a0 is 10 characters, a1 is 100, and a8 is 10 * 10^8 =
  // 1,000,000,000, from fewer than 500 bytes of declarations.
  std::string d = "<!ENTITY a0 \"0123456789\">\n";
  for (int i = 1; i <= 8; ++i) {
    d += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) d += "&a" + std::to_string(i - 1) + ";";
    d += "\">\n";
  }
  return d;
}

// All three documents share the same head, so one expected line number and entity name serve each
// root element and each command.
TEST(PlccXMLInput, EveryReaderRefusesEntityDeclarationsWithFileAndLine) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE x [\n" + ExpandingEntities() + "]>\n";
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"native project", head + "<main><programs><program name=\"P\"><title>&a8;</title></program></programs></main>\n"},
      {"library", head + "<lib><programs><program name=\"P\" descr=\"&a8;\"/></programs></lib>\n"},
      {"PLCopen", head + "<project xmlns=\"http://www.plcopen.org/xml/tc6_0201\"><types><pous/></types>"
                         "<contentHeader name=\"&a8;\"/></project>\n"},
  };
  for (const Case& c : cases) {
    TempFile file(kTemp, c.text, ".xml");
    const std::string out = TempPath(kTemp, ".out");
    // The loop variable is a std::string, not a const char*, so that the comparison with "check"
    // looks at the text and the + below joins strings.
    for (const std::string command : {"check", "save", "export", "import"}) {
      const bool writes = command != "check";
      const PlccRun run = Plcc(command + " " + Quoted(file.path) + (writes ? " " + Quoted(out) : ""));
      EXPECT_EQ(run.code, 1) << c.what << " " << command << ": " << run.out;
      // The first declaration is on line 3.
      EXPECT_NE(run.out.find(file.path + ":3: error: C0002"), std::string::npos) << c.what << " " << command << ": "
                                                                               << run.out;
      // The name expected is a0, the first one declared, although the documents use only a8: the
      // refusal has to come at the declaration, before a reference is met.
      EXPECT_NE(run.out.find("entity \"a0\""), std::string::npos) << c.what << " " << command << ": " << run.out;
      EXPECT_FALSE(std::ifstream(out).good()) << c.what << " " << command;
      // The path is the same for all four commands, so a file left by one would fail the next
      // one's test for a missing output.
      std::remove(out.c_str());
    }
  }
}

TEST(PlccXMLInput, EntityInAGraphicalBodyIsRefusedAtOnce) {
  // Module text whose LD2 and SFC bodies declare entities and use them in
  // attributes: the body does not read, as the build and check both say.
  const std::string dtd = "<!DOCTYPE x [\n" + ExpandingEntities() + "]>\n";
  struct Case {
    const char* language;
    const char* message;
  };
  const Case cases[] = {{"LD2", "error: L1171: P => the LD2 body cannot be read"}, {"SFC", "error: C0001"}};
  for (const Case& c : cases) {
    const std::string text = std::string("PROGRAM P { CODE:") + c.language + " }\nVAR\n a : BOOL;\nEND_VAR\n" + dtd +
                             "<" + c.language + "><network title=\"&a8;\"/></" + c.language + ">\nEND_PROGRAM\n";
    TempFile file(kTemp, text);
    for (const std::string command : {"build", "check"}) {
      const PlccRun run = Plcc(command + " " + Quoted(file.path) + " --no-stdlib" + (command == "build" ? " --all" : ""));
      EXPECT_EQ(run.code, 1) << c.language << " " << command << ": " << run.out.substr(0, 2000);
      EXPECT_NE(run.out.find(c.message), std::string::npos) << c.language << " " << command << ": "
                                                            << run.out.substr(0, 2000);
      // An expansion that reaches the messages breaks this bound early: a3 alone is already 10,000
      // characters.
      EXPECT_LT(run.out.size(), 2000u) << c.language << " " << command;
    }
  }
}

TEST(PlccXMLInput, InvalidByteOfAUtf8DocumentIsAnErrorNotAnotherEncoding) {
  // Declared UTF-8, "café" in proper UTF-8 and one byte 0xFF on line 4.
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lib>\n<programs><program name=\"P\"><descr>caf\xC3\xA9</descr>"
      "<sourceCode type=\"ST\"/></program></programs>\n<x>\xFF</x>\n</lib>\n";
  TempFile file(kTemp, text, ".xml");
  const std::string out = TempPath(kTemp, ".out.xml");
  PlccRun run = Plcc("check " + Quoted(file.path));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find(file.path + ":4: error: C0003"), std::string::npos) << run.out;
  run = Plcc("save " + Quoted(file.path) + " " + Quoted(out));
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.out.find("C0003"), std::string::npos) << run.out;
  EXPECT_FALSE(std::ifstream(out).good());
  // Without the stray byte the document reads and keeps its characters.
  std::string clean = text;
  // The byte must occur in the text: with find returning npos, erase would throw. What remains is
  // an empty x element.
  clean.erase(clean.find('\xFF'), 1);
  TempFile good(kTemp, clean, ".good.xml");
  run = Plcc("save " + Quoted(good.path) + " " + Quoted(out));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(ReadAll(out).find("caf\xC3\xA9"), std::string::npos);
  // Bytes C3 A9 misread as a single-byte encoding and written as UTF-8 become C3 83 C2 A9, so C3
  // 83 in the output would show a double encoding.
  EXPECT_EQ(ReadAll(out).find("\xC3\x83"), std::string::npos);
  std::remove(out.c_str());
}

// Module text is treated more leniently than XML: byte E9 followed by a quote is not valid UTF-8,
// yet the command succeeds and only warns.
TEST(PlccXMLInput, ModuleTextInWindows1252IsReadWithAWarningNamingTheLine) {
  const std::string text = "PROGRAM P { CODE:ST }\nVAR\n s : STRING;\nEND_VAR\ns := 'caf\xE9';\nEND_PROGRAM\n";
  TempFile file(kTemp, text);
  PlccRun run = Plcc("check " + Quoted(file.path) + " --no-stdlib");
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_NE(run.out.find(file.path + ":5: warning: C0005"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Windows-1252"), std::string::npos) << run.out;
  const std::string out = TempPath(kTemp, ".out.xml");
  run = Plcc("save " + Quoted(file.path) + " " + Quoted(out));
  EXPECT_EQ(run.code, 0) << run.out;
  // The single byte E9 has to come out as its UTF-8 form, C3 A9.
  EXPECT_NE(ReadAll(out).find("caf\xC3\xA9"), std::string::npos);
  std::remove(out.c_str());
}

TEST(PlccXMLInput, DocumentBeyondTheParsersLimitsGivesItsReasonAndLine) {
  std::string deep = "<?xml version=\"1.0\"?>\n<main>\n";
  // The tags are balanced and on one line, so the document is well formed, nesting is its only
  // problem, and the line is 3 wherever the parser stops.
  for (int i = 0; i < 2000; ++i) deep += "<a>";
  for (int i = 0; i < 2000; ++i) deep += "</a>";
  deep += "\n</main>\n";
  const std::string wide =
      "<?xml version=\"1.0\"?>\n<main>\n<tasks>\n<task name=\"" + std::string(11000000, 'x') + "\"/></tasks></main>\n";
  const std::string broken = "<?xml version=\"1.0\"?>\n<main>\n<tasks>\n</main>\n";
  struct Case {
    std::string text;
    const char* reason;
    int line;
  };
  const Case cases[] = {{deep, "depth", 3}, {wide, "AttValue", 4}, {broken, "mismatch", 4}};
  for (const Case& c : cases) {
    TempFile file(kTemp, c.text, ".xml");
    const PlccRun run = Plcc("check " + Quoted(file.path));
    // Messages are cut to 500 characters because a failure that echoes the wide document would
    // print millions.
    EXPECT_EQ(run.code, 1) << run.out.substr(0, 500);
    EXPECT_NE(run.out.find(file.path + ":" + std::to_string(c.line) + ": error: C0002"), std::string::npos)
        << run.out.substr(0, 500);
    EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out.substr(0, 500);
    EXPECT_EQ(run.out.find("C0001"), std::string::npos) << run.out.substr(0, 500);
    // One line, quoting none of the document.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out.substr(0, 500);
  }
}

}  // namespace
