// The order in which a PLCopen import creates its functions and function
// blocks: after the blocks their ladder bodies call, else by name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PLCopenTestSupport.h"
#include "exchange/PlcOpenBlockDependencyInfo.h"
#include "platform/XMLDocument.h"

namespace {

struct Block {
  const wchar_t* name;
  std::vector<const wchar_t*> ldCalls;
  std::vector<const wchar_t*> fbdCalls;
};

CString PouText(const Block& block) {
  CString text;
  text.Format(L"<pou name=\"%s\" pouType=\"functionBlock\"><body>", block.name);
  if (!block.ldCalls.empty()) {
    text += L"<LD>";
    for (const wchar_t* called : block.ldCalls) text += CString(L"<block typeName=\"") + called + L"\"/>";
    text += L"</LD>";
  }
  if (!block.fbdCalls.empty()) {
    text += L"<FBD>";
    for (const wchar_t* called : block.fbdCalls) text += CString(L"<block typeName=\"") + called + L"\"/>";
    text += L"</FBD>";
  }
  return text + L"</body></pou>";
}

// The records of the "pou" elements of body, read into document (which
// they point into), with their dependencies, sorted.
std::vector<CPlcOpenBlockDependencyInfo> SortedRecords(CXMLDocument& document, const CString& body) {
  const CXMLElement first = rktest::LoadPLCopen(document, body);
  std::vector<CPlcOpenBlockDependencyInfo> records;
  for (const CXMLElement& pou : first.getParentNode().selectNodes(L"plcopen:pou")) {
    records.emplace_back(pou);
    records.back().CollectDependencies();
  }
  SortBlockDependencyOrder(records);
  return records;
}

// The names in the order the sort gives, for blocks in file order.
std::vector<std::string> Order(const std::vector<Block>& blocks) {
  CString body;
  for (const Block& block : blocks) body += PouText(block);
  CXMLDocument document;
  std::vector<CPlcOpenBlockDependencyInfo> records = SortedRecords(document, body);
  std::vector<std::string> names;
  for (const CPlcOpenBlockDependencyInfo& record : records) {
    const CString name = record.GetName().Get();
    names.push_back(WideToUtf8(name.GetString(), name.GetLength()));
  }
  return names;
}

using Names = std::vector<std::string>;

TEST(PLCopenBlockOrder, ChainsComeCalleeFirstWhateverFileOrderAndNames) {
  // A calls B, B calls C: C, B, A in every file order.
  const Block a{L"A", {L"B"}, {}};
  const Block b{L"B", {L"C"}, {}};
  const Block c{L"C", {}, {}};
  const std::vector<std::vector<Block>> orders = {{a, b, c}, {c, b, a}, {b, a, c}, {a, c, b}};
  for (const auto& blocks : orders) EXPECT_EQ(Order(blocks), (Names{"C", "B", "A"}));
  // The same chain with names in the other direction.
  EXPECT_EQ(Order({{L"Z", {}, {}}, {L"M", {L"Z"}, {}}, {L"A", {L"M"}, {}}}), (Names{"Z", "M", "A"}));
}

TEST(PLCopenBlockOrder, TiesAndCyclesGoByName) {
  struct Case {
    const char* what;
    std::vector<Block> blocks;
    Names expected;
  };
  const Case cases[] = {
      {"no calls", {{L"Pump", {}, {}}, {L"alpha", {}, {}}, {L"Mixer", {}, {}}}, {"alpha", "Mixer", "Pump"}},
      {"two calling each other", {{L"B", {L"A"}, {}}, {L"A", {L"B"}, {}}}, {"A", "B"}},
      {"a cycle of three goes as a whole, in name order",
       {{L"C", {L"A"}, {}}, {L"B", {L"C"}, {}}, {L"A", {L"B"}, {}}, {L"D", {}, {}}, {L"E", {L"B"}, {}}},
       {"A", "B", "C", "D", "E"}},
      {"a caller of a cycle waits for it", {{L"A", {L"X"}, {}}, {L"X", {L"Y"}, {}}, {L"Y", {L"X"}, {}}},
       {"X", "Y", "A"}},
      {"a block calling itself", {{L"B", {L"B"}, {}}, {L"A", {}, {}}}, {"A", "B"}},
      {"library blocks do not count", {{L"B", {L"TON"}, {}}, {L"A", {L"CTU", L"B"}, {}}}, {"B", "A"}},
      {"an FBD call does not move its caller", {{L"A", {}, {L"B"}}, {L"B", {}, {}}}, {"A", "B"}},
      // A pairwise rule "callee first, else by name" is no order here (A < M
      // by name, M < Z by name, Z before A by the call); the sort still
      // places the callee first.
      {"callee behind an unrelated name", {{L"A", {L"Z"}, {}}, {L"M", {}, {}}, {L"Z", {}, {}}}, {"M", "Z", "A"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Order(c.blocks), c.expected) << c.what;
}

TEST(PLCopenBlockOrder, RecordsOfOneNameAreAllKeptAndTheLastIsTheCallee) {
  // Two blocks B: the caller waits for the second; both stay, in file order.
  const Names order = Order({{L"B", {}, {}}, {L"A", {L"B"}, {}}, {L"B", {L"C"}, {}}, {L"C", {}, {}}});
  EXPECT_EQ(order, (Names{"B", "C", "B", "A"}));
}

TEST(PLCopenBlockOrder, NamesCompareAsIdentifiers) {
  // Identifiers ignore the case of ASCII letters: "pump" calls "PUMP2".
  EXPECT_EQ(Order({{L"pump", {L"PUMP2"}, {}}, {L"Pump2", {}, {}}}), (Names{"Pump2", "pump"}));
  // An LD block without a type name calls nothing of the import.
  CXMLDocument document;
  const CXMLElement pou = rktest::LoadPLCopen(document, L"<pou name=\"A\"><body><LD><block/></LD></body></pou>");
  CPlcOpenBlockDependencyInfo record(pou);
  record.CollectDependencies();
  EXPECT_TRUE(record.DependsOn(CPlcIdent(L"")));
  EXPECT_FALSE(record.DependsOn(CPlcIdent(L"A")));
}

TEST(PLCopenBlockOrder, ALongChainSortsWithoutRecursion) {
  // 20,000 blocks each calling the next, in reverse file order.
  const int count = 20000;
  CString body;
  for (int i = 0; i < count; ++i) {
    CString pou;
    if (i + 1 < count)
      pou.Format(L"<pou name=\"B%05d\"><body><LD><block typeName=\"B%05d\"/></LD></body></pou>", i, i + 1);
    else
      pou.Format(L"<pou name=\"B%05d\"/>", i);
    body += pou;
  }
  CXMLDocument document;
  std::vector<CPlcOpenBlockDependencyInfo> records = SortedRecords(document, body);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(records.front().GetName().Get(), CString(L"B19999"));
  EXPECT_EQ(records.back().GetName().Get(), CString(L"B00000"));
}

}  // namespace
