// What plcc writes, plcc reads back: every module file among the project's
// fixtures and examples goes through every writer that applies, and the
// written file compares equal to the first load but for the normalisations
// of RoundTripNormalisations.h (the list the README gives).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PlccTestSupport.h"
#include "RoundTripNormalisations.h"

namespace {

using namespace plcc_test;
namespace fs = std::filesystem;

// The fixture folders walked, below the source folder.
const char* const kFixtureFolders[] = {"examples", "tests/data"};

enum class Kind { ModuleText, Native, PLCopen, CodesysExport };

struct Case {
  std::string fixture;  // below the source folder
  Kind kind;
  unsigned writer;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The document element's name and whether it is in a PLCopen TC6 namespace,
// from the file's first kilobytes.
bool DocumentElement(const std::string& path, std::string& name, bool& tc6) {
  std::string head = ReadAll(path).substr(0, 4096);
  for (std::size_t at = head.find('<'); at != std::string::npos; at = head.find('<', at + 1)) {
    const char next = at + 1 < head.size() ? head[at + 1] : 0;
    if (next == '?' || next == '!') continue;
    std::size_t end = at + 1;
    while (end < head.size() && !std::isspace(static_cast<unsigned char>(head[end])) && head[end] != '>' &&
           head[end] != '/')
      ++end;
    name = head.substr(at + 1, end - at - 1);
    const std::size_t close = head.find('>', at);
    const std::string tag = head.substr(at, close == std::string::npos ? std::string::npos : close - at);
    tc6 = tag.find("http://www.plcopen.org/xml/tc6_") != std::string::npos;
    return true;
  }
  return false;
}

// The module files among the fixtures, and what each is: module text (.st),
// a CODESYS text export (.exp), or an XML file whose document element is a
// native project or library document ("main", "lib") or a PLCopen project
// ("project" in a TC6 namespace). Every other file (bodies, fragments,
// schemas, sources) is no module file.
bool KindOf(const fs::path& path, Kind& kind) {
  const std::string extension = Lower(path.extension().string());
  if (extension == ".st") return kind = Kind::ModuleText, true;
  if (extension == ".exp") return kind = Kind::CodesysExport, true;
  if (extension != ".xml") return false;
  std::string name;
  bool tc6 = false;
  if (!DocumentElement(path.string(), name, tc6)) return false;
  if (name == "main" || name == "lib") return kind = Kind::Native, true;
  if (name == "project" && tc6) return kind = Kind::PLCopen, true;
  return false;
}

std::vector<Case> AllCases() {
  std::vector<std::string> files;
  for (const char* folder : kFixtureFolders) {
    const fs::path root = fs::path(RK_SOURCE_DIR) / folder;
    if (!fs::exists(root)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), RK_SOURCE_DIR).generic_string());
  }
  std::sort(files.begin(), files.end());
  std::vector<Case> cases;
  for (const std::string& file : files) {
    Kind kind;
    if (!KindOf(fs::path(RK_SOURCE_DIR) / file, kind)) continue;
    unsigned writers = roundtrip::kSave | roundtrip::kSaveLib | roundtrip::kExport;
    if (kind == Kind::PLCopen || kind == Kind::CodesysExport) writers |= roundtrip::kImportText;
    if (kind == Kind::PLCopen) writers |= roundtrip::kImportXML;
    for (unsigned writer = 1; writer <= roundtrip::kImportXML; writer <<= 1)
      if ((writers & writer) != 0) cases.push_back({file, kind, writer});
  }
  return cases;
}

// How a case shows in the test's output: its fixture and writer.
void PrintTo(const Case& c, std::ostream* os) { *os << c.fixture << " " << roundtrip::WriterName(c.writer); }

// The pairs that fail for now, each for a reason whose mend is made
// alongside this test and not merged yet: a listed pair that fails is
// skipped with its reason; once it passes, the case fails until the pair
// leaves this list.
const std::map<std::string, std::string>& ExpectedToFail() {
  static const std::map<std::string, std::string> pairs = {
  };
  return pairs;
}

// The case's name: the fixture's path and the writer, letters, digits and
// underscores only.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = info.param.fixture + "_" + roundtrip::WriterName(info.param.writer);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// A scratch folder of the case's own, removed with what is in it.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern = ::testing::TempDir() + "plcc_roundtrip_XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
  std::string File(const std::string& name) const { return path + "/" + name; }
};

// Runs plcc with standard error apart: out the standard output, messages
// both.
struct Outcome {
  int code = -1;
  std::string out;
  std::string all;
};

Outcome PlccApart(const std::string& args, const ScratchFolder& scratch) {
  const std::string errors = scratch.File("stderr.txt");
  const PlccRun run = Plcc(args + " 2>" + Quoted(errors));
  Outcome result;
  result.code = run.code;
  result.out = run.out;
  result.all = run.out + ReadAll(errors);
  return result;
}

std::string WriterArgs(unsigned writer, const std::string& in, const std::string& out) {
  switch (writer) {
    case roundtrip::kSave: return "save " + Quoted(in) + " " + Quoted(out);
    case roundtrip::kSaveLib: return "save " + Quoted(in) + " " + Quoted(out) + " --lib";
    case roundtrip::kExport: return "export " + Quoted(in) + " " + Quoted(out);
    case roundtrip::kImportText: return "import " + Quoted(in) + " " + Quoted(out);
    case roundtrip::kImportXML: return "import " + Quoted(in) + " " + Quoted(out) + " --xml";
  }
  return "";
}

bool Exists(const std::string& path) { return fs::exists(path); }

// The faults of one case, empty when it passes.
std::vector<std::string> RoundTrip(const Case& param, const ScratchFolder& scratch, std::string& skip) {
  std::vector<std::string> faults;
  const std::string fixture = std::string(RK_SOURCE_DIR) + "/" + param.fixture;

  // The first load. A CODESYS export is read by import only: its first load
  // is the native document import --xml writes, and import (module text) is
  // compared against that.
  std::string reference = fixture;
  if (param.kind == Kind::CodesysExport) {
    reference = scratch.File("reference.xml");
    const Outcome import = PlccApart("import " + Quoted(fixture) + " " + Quoted(reference) + " --xml", scratch);
    if (!Exists(reference)) {
      skip = "plcc refuses the fixture (bad input):\n" + import.all;
      return faults;
    }
  }
  // Deliberately bad input: a fixture that plcc itself refuses is left out.
  const Outcome self = PlccApart("compare " + Quoted(reference) + " " + Quoted(reference), scratch);
  if (self.code != 0) {
    skip = "plcc refuses the fixture (bad input):\n" + self.all;
    return faults;
  }
  const std::string in = param.writer == roundtrip::kImportText && param.kind == Kind::CodesysExport ? fixture
                                                                                                        : reference;

  const char* suffix = param.writer == roundtrip::kImportText ? ".st" : ".xml";
  const std::string out = scratch.File(std::string("written") + suffix);
  const Outcome write = PlccApart(WriterArgs(param.writer, in, out), scratch);
  // import exits 1 when it leaves a part out, OUT holding the rest.
  const bool imports = param.writer == roundtrip::kImportText || param.writer == roundtrip::kImportXML;
  if (!Exists(out) || (write.code != 0 && !(imports && write.code == 1))) {
    faults.push_back("the writer failed (exit " + std::to_string(write.code) + "):\n" + write.all);
    return faults;
  }

  const Outcome compare = PlccApart("compare " + Quoted(reference) + " " + Quoted(out), scratch);
  const std::vector<roundtrip::Record> records = roundtrip::ParseCompareRecords(compare.out);
  if (compare.code != 0 && records.empty()) {
    faults.push_back("what the writer wrote does not load:\n" + compare.all + "\n" + ReadAll(out));
    return faults;
  }
  roundtrip::Context context;
  context.writer = param.writer;
  context.notCarried = roundtrip::NotCarriedParts(write.all);
  for (const std::string& line : roundtrip::Unexplained(records, context))
    faults.push_back("difference no normalisation explains: " + line);

  // Saving what save wrote gives the same bytes.
  if (param.writer == roundtrip::kSave || param.writer == roundtrip::kSaveLib) {
    const std::string again = scratch.File("again.xml");
    const Outcome save = PlccApart(WriterArgs(param.writer, out, again), scratch);
    if (save.code != 0 || ReadAll(again) != ReadAll(out))
      faults.push_back("saving what save wrote gives other bytes (exit " + std::to_string(save.code) + "):\n" +
                       save.all + "\n--- first\n" + ReadAll(out) + "\n--- second\n" + ReadAll(again));
  }
  return faults;
}

class PlccRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(PlccRoundTrip, WrittenFileReadsBackAsTheFirstLoad) {
  const Case& param = GetParam();
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  std::string skip;
  const std::vector<std::string> faults = RoundTrip(param, scratch, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;

  const std::string key = param.fixture + "|" + roundtrip::WriterName(param.writer);
  const auto expected = ExpectedToFail().find(key);
  if (expected != ExpectedToFail().end()) {
    EXPECT_FALSE(faults.empty()) << key << " passes now: take it off the list of pairs expected to fail";
    if (!faults.empty()) {
      std::string seen;
      for (const std::string& fault : faults) seen += "\n  " + fault;
      GTEST_SKIP() << "expected to fail for now: " << expected->second << seen;
    }
    return;
  }
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PlccRoundTrip, ::testing::ValuesIn(AllCases()), CaseName);

// The round trip's own pieces: the walk finds the kinds of module file, and
// each pair expected to fail names a case that exists.
TEST(PlccRoundTripCases, WalkFindsEveryKindOfModuleFileAndOnlyThose) {
  std::set<std::string> seen;
  std::set<std::string> pairs;
  for (const Case& c : AllCases()) {
    seen.insert(c.fixture);
    pairs.insert(c.fixture + "|" + roundtrip::WriterName(c.writer));
  }
  for (const char* file : {"examples/demo.st", "tests/data/modules/module.xml", "tests/data/xml-project/lib_all.xml",
                           "tests/data/plcopen/types_0201.xml", "tests/data/codesys/main.EXP",
                           "tests/data/roundtrip/enumerations.st"})
    EXPECT_EQ(seen.count(file), 1u) << file;
  // Bodies, fragments without a project and schemas are no module files.
  for (const char* file : {"tests/data/ld2/every_class.xml", "tests/data/sfc/chart_all_kinds.xml",
                           "tests/data/xml-units/units.xml", "tests/data/plcopen/tc6_xml_v201.xsd",
                           "tests/data/fbd/series.txt"})
    EXPECT_EQ(seen.count(file), 0u) << file;
  for (const auto& [pair, reason] : ExpectedToFail()) EXPECT_EQ(pairs.count(pair), 1u) << pair;
}

// A ladder body held as network text builds the same IL as the markup save
// stores for it; compare reports the two texts, which the normalisation of
// save explains, while two markups that differ stay a difference.
TEST(PlccRoundTripCases, LadderNetworkTextAndItsMarkupDifferOnlyByTheNormalisation) {
  ScratchFolder scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string in = DataPath("roundtrip/ld_network_text.st");
  const std::string saved = scratch.File("saved.xml");
  ASSERT_EQ(Plcc("save " + Quoted(in) + " " + Quoted(saved)).code, 0);
  const PlccRun fromText = Plcc("build " + Quoted(in) + " --il");
  const PlccRun fromMarkup = Plcc("build " + Quoted(saved) + " --il");
  EXPECT_EQ(fromText.code, 0) << fromText.out;
  EXPECT_EQ(fromMarkup.out, fromText.out);

  const Outcome compare = PlccApart("compare " + Quoted(in) + " " + Quoted(saved), scratch);
  EXPECT_EQ(compare.code, 1) << compare.all;
  const std::vector<roundtrip::Record> records = roundtrip::ParseCompareRecords(compare.out);
  ASSERT_EQ(records.size(), 1u) << compare.out;
  ASSERT_EQ(records[0].children.size(), 1u) << compare.out;
  const roundtrip::Record& unit = records[0].children[0];
  EXPECT_EQ(unit.first, "PROGRAM Rung");
  ASSERT_EQ(unit.fields.size(), 1u) << compare.out;
  EXPECT_EQ(unit.fields[0].key, "sourceCode");
  roundtrip::Context context;
  context.writer = roundtrip::kSave;
  EXPECT_TRUE(roundtrip::Unexplained(records, context).empty());
  // Only save makes it.
  context.writer = roundtrip::kExport;
  EXPECT_EQ(roundtrip::Unexplained(records, context).size(), 1u);

  // The stored markup with one contact changed is a difference no
  // normalisation explains.
  std::string changed = ReadAll(saved);
  const std::size_t contact = changed.find("name=\"stop\" error=");
  ASSERT_NE(contact, std::string::npos);
  changed.replace(contact, 11, "name=\"halt\"");
  const std::string other = scratch.File("other.xml");
  std::ofstream(other, std::ios::binary) << changed;
  const Outcome differs = PlccApart("compare " + Quoted(saved) + " " + Quoted(other), scratch);
  context.writer = roundtrip::kSave;
  EXPECT_EQ(roundtrip::Unexplained(roundtrip::ParseCompareRecords(differs.out), context).size(), 1u) << differs.out;
}

// Each normalisation explains its own difference for its own writers and
// nothing near it: a rule that took more would hide a fault.
TEST(PlccRoundTripCases, NormalisationsExplainOnlyTheirOwnDifferences) {
  struct Row {
    unsigned writer;
    std::string records;   // as compare prints them below the MODULE line
    std::string messages;  // the writer's
    bool explained;
  };
  const std::string unit = "  OBJECT PROGRAM Main | PROGRAM Main\n";
  const std::string var = "  OBJECT VARIABLE g | VARIABLE g\n";
  const Row rows[] = {
      {roundtrip::kSave, unit + "    sourceCode: \"\\n$N:1^ 100,100\\n$E\\n\" | \"<LD><network/></LD>\"\n", "", true},
      {roundtrip::kExport, unit + "    sourceCode: \"\\n$N:1^ 100,100\\n$E\\n\" | \"<LD><network/></LD>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD>a</LD>\" | \"<LD>b</LD>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"\\n<LD2><bad/></LD2>\\n\" | \"<LD2><bad/></LD2>\"\n", "", true},
      {roundtrip::kSaveLib, unit + "    sourceCode: \"\\n<LD2><bad/></LD2>\\n\" | \"<LD2><bad/></LD2>\"\n", "", true},
      {roundtrip::kSave, unit + "    sourceCode: \"\\n<LD2><bad/></LD2>\\n\" | \"<LD2><bed/></LD2>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><pin n=\\\"a\\\"></pin><x></x></LD2>\" | \"<LD2><pin n=\\\"a\\\"/><x/></LD2>\"\n",
       "", true},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><pin></pin></LD2>\" | \"<LD2><pon/></LD2>\"\n", "", false},
      {roundtrip::kSave,
       unit + "    sourceCode: \"\\n<LD2><n c=\\\"a\\n\\tb\\r\\nc\\\"></n>\\n</LD2>\\n\" | \"<LD2><n c=\\\"a  b c\\\"/>\\n</LD2>\"\n",
       "", true},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><n c=\\\"a\\nb\\\"/></LD2>\" | \"<LD2><n c=\\\"ab\\\"/></LD2>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><n>a\\nb</n></LD2>\" | \"<LD2><n>a b</n></LD2>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><!-- a\\nb --></LD2>\" | \"<LD2><!-- a b --></LD2>\"\n", "", false},
      {roundtrip::kSave,
       unit + "    sourceCode: \"<LD2  v = '1' ><n id='a\\\"b&#65;' c=\\\"x>y&apos;\\\" \\t/><t>a>b &quot;&#x41;</t></LD2 >\" | "
              "\"<LD2 v=\\\"1\\\"><n id=\\\"a&quot;bA\\\" c=\\\"x&gt;y'\\\"/><t>a&gt;b \\\"A</t></LD2>\"\n",
       "", true},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2 v='1'/>\" | \"<LD2 v=\\\"2\\\"/>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><n a=\\\"1\\\"b=\\\"2\\\"/></LD2>\" | \"<LD2><n a=\\\"1\\\" b=\\\"2\\\"/></LD2>\"\n",
       "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><t>&amp;lt;</t></LD2>\" | \"<LD2><t>&lt;</t></LD2>\"\n", "", false},
      {roundtrip::kSave, unit + "    sourceCode: \"<LD2><!-- a>b --></LD2>\" | \"<LD2><!-- a&gt;b --></LD2>\"\n", "", false},
      {roundtrip::kExport, unit + "    sourceCode: \"\\n<LD2><bad/></LD2>\\n\" | \"<LD2><bad/></LD2>\"\n", "", false},
      {roundtrip::kSaveLib, "  OBJECT TASK Fast | -\n", "", true},
      {roundtrip::kSave, "  OBJECT TASK Fast | -\n", "", false},
      {roundtrip::kExport, "  OBJECT MACRO INC | -\n", "", true},
      {roundtrip::kExport, "  OBJECT PROGRAM Gate | -\n", "GATE(9) - warning X0042:  Gate => SFC body not carried over\n", true},
      {roundtrip::kExport, "  OBJECT PROGRAM Gate | -\n", "GATE(9) - warning X0041:  Gate => SFC body not carried over\n", false},
      {roundtrip::kExport, "  OBJECT PROGRAM Gate | -\n", "MAIN(9) - warning X0042:  Main => SFC body not carried over\n", false},
      {roundtrip::kExport,
       "  OBJECT FUNCTION BLOCK Pump | FUNCTION BLOCK Pump\n    OBJECT METHOD Start | METHOD Start\n      srcType: 4 | -1\n",
       "x.st:3: warning: X0042: Pump => SFC body of method Start not carried over [PUMP]\n", true},
      {roundtrip::kExport,
       "  OBJECT FUNCTION BLOCK Pump | FUNCTION BLOCK Pump\n    OBJECT VARIABLE on | VARIABLE on\n      attr: 1 | 0\n",
       "PUMP - warning X0042:  Pump => SFC body of method Start not carried over\n", false},
      {roundtrip::kExport, "  OBJECT INTERFACE IPump | INTERFACE IPump\n    hidden_: true | false\n",
       "IPUMP - warning X0042:  IPump => the HIDDEN mark is not carried over\n", true},
      {roundtrip::kExport, "  OBJECT INTERFACE IPump | INTERFACE IPump\n    hidden_: true | false\n", "", false},
      {roundtrip::kImportText, unit + "    sourceCode: \"x := 1;\" | \"x := 1;\\n\"\n", "", true},
      {roundtrip::kImportText, unit + "    sourceCode: \"x := 1;\" | \"x := 2;\\n\"\n", "", false},
      {roundtrip::kExport, unit + "    descr: \" Runs the plant \" | \"Runs the plant\"\n", "", true},
      {roundtrip::kExport, unit + "    descr: \"Runs the plant\" | \"Runs the\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"\" | \"''\"\n", "", true},
      {roundtrip::kExport, var + "    m_initString: \"\" | \"'x'\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"[t#1s, 2(085)]\" | \"[T#1s, 85, 85]\"\n", "", true},
      {roundtrip::kExport, var + "    m_initString: \"[t#1s, 2(5)]\" | \"[T#1s, 5]\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"[2((h := 8, s := 'am')), (h := 06, s := 'pm')]\" | "
                             "\"[(h := 8, s := 'am'), (h := 8, s := 'am'), (h := 6, s := 'pm')]\"\n",
       "", true},
      {roundtrip::kExport, var + "    m_initString: \"[(h := 06, s := 'pm')]\" | \"[(h := 6, s := 'am')]\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"16#10\" | \"16\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"'t#1s'\" | \"'T#1s'\"\n", "", false},
      {roundtrip::kSave, var + "    m_initString: \"t#1s\" | \"T#1s\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"[5]\" | \"5\"\n", "", true},
      {roundtrip::kExport, var + "    m_initString: \"[(h := 06, s := 'pm')]\" | \"(h := 6, s := 'pm')\"\n", "", true},
      {roundtrip::kExport, var + "    m_initString: \"[5]\" | \"6\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"[2(5)]\" | \"5\"\n", "", false},
      {roundtrip::kExport, var + "    m_initString: \"[5, 6]\" | \"5\"\n", "", false},
      {roundtrip::kSave, var + "    m_initString: \"[5]\" | \"5\"\n", "", false},
  };
  for (const Row& row : rows) {
    const std::string out = "MODULE a.st | b.xml\n" + row.records;
    const std::vector<roundtrip::Record> records = roundtrip::ParseCompareRecords(out);
    ASSERT_EQ(records.size(), 1u) << out;
    roundtrip::Context context;
    context.writer = row.writer;
    context.notCarried = roundtrip::NotCarriedParts(row.messages);
    const std::vector<std::string> left = roundtrip::Unexplained(records, context);
    EXPECT_EQ(left.empty(), row.explained) << roundtrip::WriterName(row.writer) << "\n" << out << row.messages;
  }
}

// The README lists the normalisations in the words of the table, and no
// other.
TEST(PlccRoundTripCases, ReadmeListsTheNormalisations) {
  const std::string readme = ReadAll(std::string(RK_SOURCE_DIR) + "/README.md");
  const std::string heading = "The normalisations of the round trip";
  const std::size_t start = readme.find(heading);
  ASSERT_NE(start, std::string::npos);
  std::vector<std::string> listed;
  std::size_t at = readme.find('\n', start) + 1;
  // The list: lines "- text", a text going on over lines indented by two.
  while (at < readme.size()) {
    std::size_t end = readme.find('\n', at);
    if (end == std::string::npos) end = readme.size();
    const std::string line = readme.substr(at, end - at);
    at = end + 1;
    if (line.rfind("- ", 0) == 0) listed.push_back(line.substr(2));
    else if (line.rfind("  ", 0) == 0 && !listed.empty()) listed.back() += " " + line.substr(2);
    else if (!listed.empty()) break;
  }
  std::vector<std::string> table;
  for (const roundtrip::Normalisation& rule : roundtrip::Normalisations()) table.push_back(rule.text);
  EXPECT_EQ(listed, table);
}

}  // namespace
