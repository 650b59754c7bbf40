// The execution order of networks: levels, errors, feedback nets and the
// EN/ENO chains, on networks read from legacy text fixtures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FBDTestSupport.h"
#include "fbd/PlcFBDCode.h"

using namespace fbdtest;

namespace {

// The code member owns the network and the plain pointer only looks into it, so the pointer is
// valid as long as the body lives. It stays null when the text was refused, which is why the tests
// assert on it first.
struct Body {
  std::unique_ptr<CPlcFBDCode> code;
  CPlcFBDNetwork* network = nullptr;
};

// Puts the objects into a single network, so tests write just the contents. A refused text is
// reported here with the reader's message, and the caller's assertion then stops the test.
Body Read(const std::wstring& objects) {
  Body body;
  CString message;
  body.code.reset(CPlcFBDCode::DeserializeFBD((L"$N:1^ 100,100\n" + objects + L"$E\n").c_str(), &message));
  EXPECT_NE(body.code, nullptr) << message.str();
  if (body.code) body.network = body.code->networks.GetHead();
  return body;
}

// A block with its pins: inputs then outputs, each "name wire" ("*" free).
std::wstring Block(const wchar_t* id, int x, int y, const std::wstring& inputs, const std::wstring& outputs) {
  // Position matters to some tests, so x and y are parameters, while the width of 40 and the type
  // name FB are fixed.
  return L"$FB:" + std::wstring(id) + L"^ " + std::to_wstring(x) + L"," + std::to_wstring(y) + L", 40 @N FB @PI " +
         inputs + L" @PO " + outputs + L" $E\n";
}

std::wstring Var(const wchar_t* id, const wchar_t* direction, const wchar_t* wire) {
  return L"$V:" + std::wstring(id) + L"^ 0,0," + direction + L" @N v" + id + L" @P C:" + wire + L" $E\n";
}

// The ends are written as kind and identifier, with a pin name for boxes, such as FB:2.IN. A wire
// is stated twice, here and as C: with its identifier at the pins it joins, and the two must
// agree.
std::wstring Wire(const wchar_t* id, const std::wstring& from, const std::wstring& to) {
  return L"$C:" + std::wstring(id) + L"^ 0,0 @P " + from + L" " + to + L" $E\n";
}

CPlcFBDExeObject* BlockById(CPlcFBDNetwork* network, const wchar_t* id) { return network->blocks.FindById(id); }

// Compares object pointers, not identifiers, so the source must come from this same network.
// Returns null when no net has it as its source.
CPlcFBDConnectionNetwork* NetDrivenBy(CPlcFBDNetwork* network, const CPlcFBDObject* source) {
  for (CPlcFBDConnectionNetwork* net : network->connectionNetworks)
    if (net->sourceObject == source) return net;
  return nullptr;
}

}  // namespace

TEST(PlcFBDExecutionOrder, OneBlockWithoutWiring) {
  // Built in code, the network is ok: nothing to order.
  CPlcFBDNetwork built;
  built.id = L"1";
  // Set by hand because the network does not come from the reader. The call then succeeds with an
  // empty execution list, and the block keeps order -1, the value of an object without a place in
  // the order.
  built.ok = true;
  built.AddNetworkObject(Box<CPlcFBDBlock>(L"2", L"TON"));
  EXPECT_TRUE(built.ExecutionOrder());
  EXPECT_EQ(built.executionList.GetCount(), 0);
  EXPECT_EQ(built.blocks.GetHead()->order, -1);

  // Read from text, a network with boxes and no wiring is not ok.
  Body body = Read(Block(L"2", 0, 0, L"", L""));
  ASSERT_NE(body.network, nullptr);
  EXPECT_FALSE(body.network->ExecutionOrder());
  EXPECT_EQ(body.network->errorKind, 1);
  EXPECT_EQ(body.network->errorObject, body.network);
}

TEST(PlcFBDExecutionOrder, ABlockBetweenTwoVariables) {
  Body body = Read(Var(L"1", L"I", L"10") + Var(L"3", L"O", L"11") + Block(L"2", 10, 0, L"IN C:10", L"OUT C:11") +
                   Wire(L"10", L"V:1", L"FB:2.IN") + Wire(L"11", L"FB:2.OUT", L"V:3"));
  ASSERT_NE(body.network, nullptr);
  ASSERT_TRUE(body.network->ExecutionOrder());
  CPlcFBDNetwork* network = body.network;
  // Counting starts at the first box: variables and the net driven by the input variable stay at
  // -1, block 2 gets 0, and the net it drives gets 1.
  EXPECT_EQ(BlockById(network, L"2")->order, 0);
  EXPECT_EQ(network->variables.FindById(L"1")->order, -1);
  EXPECT_EQ(network->variables.FindById(L"3")->order, -1);
  CPlcFBDConnectionNetwork* fromA = NetDrivenBy(network, network->variables.FindById(L"1"));
  CPlcFBDConnectionNetwork* fromB = NetDrivenBy(network, BlockById(network, L"2"));
  ASSERT_NE(fromA, nullptr);
  ASSERT_NE(fromB, nullptr);
  EXPECT_EQ(fromA->order, -1);
  EXPECT_EQ(fromB->order, 1);
  // The input nets of a net are those that feed the box driving it: the net of wire 11 comes from
  // block 2, which is fed by the net of wire 10.
  ASSERT_EQ(fromB->inputNets.GetCount(), 1);
  EXPECT_EQ(fromB->inputNets.GetHead(), fromA);
  EXPECT_FALSE(fromA->feedback);
  // The execution list: operators, blocks, functions, variables, ...
  EXPECT_EQ(network->executionList.GetCount(), 3);
  // The list has three entries, the block and two variables; wires and nets are not in it. The
  // block comes first although both variables stand before it in the text.
  EXPECT_EQ(network->executionList.GetHead(), BlockById(network, L"2"));
}

TEST(PlcFBDExecutionOrder, TwoSeparateDiagrams) {
  // Each half is complete by itself, variable 1 into block 2 and variable 3 into block 4, but no
  // wire joins them. That alone makes ordering fail with kind 4, reported on the network and not
  // on a box.
  Body body = Read(Var(L"1", L"I", L"10") + Var(L"3", L"I", L"11") + Block(L"2", 0, 0, L"IN C:10", L"") +
                   Block(L"4", 0, 0, L"IN C:11", L"") + Wire(L"10", L"V:1", L"FB:2.IN") +
                   Wire(L"11", L"V:3", L"FB:4.IN"));
  ASSERT_NE(body.network, nullptr);
  EXPECT_FALSE(body.network->ExecutionOrder());
  EXPECT_EQ(body.network->errorKind, 4);
  EXPECT_EQ(body.network->errorObject, body.network);
}

TEST(PlcFBDExecutionOrder, FeedbackLoopsAreForcedByPlace) {
  // B1 (lower) and B2 (higher) feed each other: both nets lie on the loop;
  // the net of the higher box is forced first.
  Body body = Read(Block(L"1", 0, 50, L"IN C:11", L"OUT C:10") + Block(L"2", 0, 10, L"IN C:10", L"OUT C:11") +
                   Wire(L"10", L"FB:1.OUT", L"FB:2.IN") + Wire(L"11", L"FB:2.OUT", L"FB:1.IN"));
  ASSERT_NE(body.network, nullptr);
  ASSERT_TRUE(body.network->ExecutionOrder());
  CPlcFBDNetwork* network = body.network;
  for (const CPlcFBDConnectionNetwork* net : network->connectionNetworks) EXPECT_TRUE(net->feedback);
  // A smaller y is higher up: block 2 at y 10 gets order 0 and block 1 at y 50 gets order 1,
  // although block 1 comes first in the text.
  EXPECT_EQ(BlockById(network, L"2")->order, 0);
  EXPECT_EQ(BlockById(network, L"1")->order, 1);
}

TEST(PlcFBDExecutionOrder, ALoopClosedThroughAnEnoIsOrdered) {
  // B1.OUT -> B2.IN lies on the loop; B2.ENO -> B1.EN is driven by an ENO and
  // is no feedback net, so it is forced (its input net is a feedback net).
  Body body = Read(Block(L"1", 0, 0, L"EN C:11", L"OUT C:10") + Block(L"2", 0, 40, L"IN C:10", L"ENO C:11") +
                   Wire(L"10", L"FB:1.OUT", L"FB:2.IN") + Wire(L"11", L"FB:2.ENO", L"FB:1.EN"));
  ASSERT_NE(body.network, nullptr);
  ASSERT_TRUE(body.network->ExecutionOrder());
  CPlcFBDNetwork* network = body.network;
  const CPlcFBDConnectionNetwork* fromB1 = NetDrivenBy(network, BlockById(network, L"1"));
  const CPlcFBDConnectionNetwork* fromB2 = NetDrivenBy(network, BlockById(network, L"2"));
  ASSERT_NE(fromB1, nullptr);
  ASSERT_NE(fromB2, nullptr);
  EXPECT_TRUE(fromB1->feedback);
  EXPECT_FALSE(fromB2->feedback);
  // Place does not decide here: block 2 lies lower, at y 40 against 0, yet it runs first. Its
  // input comes from the feedback net, which need not be waited for, while block 1 needs the ENO
  // of block 2.
  EXPECT_EQ(BlockById(network, L"2")->order, 0);
  EXPECT_EQ(BlockById(network, L"1")->order, 1);
}

TEST(PlcFBDExecutionOrder, EnablesThatFeedEachOtherCannotBeOrdered) {
  // Both nets of this loop are driven by an ENO, so neither may count as feedback and there is no
  // place to break the loop. Ordering stops with kind 5.
  Body body = Read(Block(L"1", 0, 0, L"EN C:11", L"ENO C:10") + Block(L"2", 0, 0, L"EN C:10", L"ENO C:11") +
                   Wire(L"10", L"FB:1.ENO", L"FB:2.EN") + Wire(L"11", L"FB:2.ENO", L"FB:1.EN"));
  ASSERT_NE(body.network, nullptr);
  EXPECT_FALSE(body.network->ExecutionOrder());
  EXPECT_EQ(body.network->errorKind, 5);
  for (const CPlcFBDConnectionNetwork* net : body.network->connectionNetworks) EXPECT_FALSE(net->feedback);
}

TEST(PlcFBDExecutionOrder, EnEnoChains) {
  // X -> B1.EN; B1.ENO -> B2.EN alone; B2.ENO (its only output) -> Y.
  Body chain = Read(Var(L"5", L"I", L"20") + Var(L"6", L"O", L"22") + Block(L"1", 0, 0, L"EN C:20", L"ENO C:21") +
                    Block(L"2", 50, 0, L"EN C:21", L"ENO C:22") + Wire(L"20", L"V:5", L"FB:1.EN") +
                    Wire(L"21", L"FB:1.ENO", L"FB:2.EN") + Wire(L"22", L"FB:2.ENO", L"V:6"));
  ASSERT_NE(chain.network, nullptr);
  ASSERT_TRUE(chain.network->ExecutionOrder());
  CPlcFBDExeObject* b1 = BlockById(chain.network, L"1");
  CPlcFBDExeObject* b2 = BlockById(chain.network, L"2");
  EXPECT_EQ(b1->order, 0);
  EXPECT_EQ(b2->order, 1);
  EXPECT_TRUE(b1->chainStart);
  EXPECT_FALSE(b1->chainEnd);
  EXPECT_FALSE(b2->chainStart);
  EXPECT_TRUE(b2->chainEnd);
  // Boxes of a chain share one enable pin, the EN of the first box. Block 2 therefore points to
  // the pin of block 1 and not to its own, and the comparison is by address.
  ASSERT_NE(b1->chainEnPin, nullptr);
  EXPECT_EQ(b1->chainEnPin, b1->inputPins.GetHead());
  EXPECT_EQ(b2->chainEnPin, b1->chainEnPin);

  // B1's ENO feeding two boxes: the net has two sinks, so no chain goes on.
  Body fork = Read(Var(L"5", L"I", L"20") + Block(L"1", 0, 0, L"EN C:20", L"ENO C:21") +
                   Block(L"2", 50, 0, L"EN C:23", L"") + Block(L"3", 50, 40, L"EN C:24", L"") +
                   Wire(L"20", L"V:5", L"FB:1.EN") + L"$I:9^ 0,0 @P C:21 C:23 C:24 * $E\n" +
                   Wire(L"21", L"FB:1.ENO", L"I:9") + Wire(L"23", L"I:9", L"FB:2.EN") + Wire(L"24", L"I:9", L"FB:3.EN"));
  ASSERT_NE(fork.network, nullptr);
  ASSERT_TRUE(fork.network->ExecutionOrder());
  b1 = BlockById(fork.network, L"1");
  // Block 1 is a chain of one, start and end together. Block 2 begins a new chain although its EN
  // comes from an ENO, because the cross leads that ENO to block 3 as well.
  EXPECT_TRUE(b1->chainStart);
  EXPECT_TRUE(b1->chainEnd);
  EXPECT_TRUE(BlockById(fork.network, L"2")->chainStart);
}

// With equal order and place, identifiers are compared as text, so 10 comes before 9 because 1
// sorts before 9; as numbers it would be the other way round. Setting y to -1 then puts b first,
// which shows that place counts before the identifier.
TEST(PlcFBDExecutionOrder, EqualKeysSortByIdentifierText) {
  CPlcFBDBlock a, b;
  a.order = b.order = 3;
  a.id = L"10";
  b.id = L"9";
  EXPECT_TRUE(CompareFBDObjectOrder(&a, &b));
  EXPECT_FALSE(CompareFBDObjectOrder(&b, &a));
  b.y = -1;
  EXPECT_TRUE(CompareFBDObjectOrder(&b, &a));
}

// A search that calls itself once per box would go 5000 calls deep here and could exhaust the
// stack.
TEST(PlcFBDExecutionOrder, ALongChainOrdersWithoutDeepRecursion) {
  // V0 -> B1 -> B2 -> ... -> B5000 -> V1.
  const int count = 5000;
  std::wstring text = Var(L"0", L"I", L"w0") + Var(L"1", L"O", (L"w" + std::to_wstring(count)).c_str());
  text += Wire(L"w0", L"V:0", L"FB:b1.IN");
  // Block i takes wire i-1 and drives wire i, which leads to block i+1; the last one leads to
  // variable 1. For i = 1 that is w0 in, w1 out, then on to b2.IN.
  for (int i = 1; i <= count; ++i) {
    const std::wstring id = L"b" + std::to_wstring(i);
    const std::wstring in = L"w" + std::to_wstring(i - 1);
    const std::wstring out = L"w" + std::to_wstring(i);
    text += Block(id.c_str(), i, 0, L"IN C:" + in, L"OUT C:" + out);
    const std::wstring to = i == count ? std::wstring(L"V:1") : L"FB:b" + std::to_wstring(i + 1) + L".IN";
    text += Wire(out.c_str(), L"FB:" + id + L".OUT", to);
  }
  Body body = Read(text);
  ASSERT_NE(body.network, nullptr);
  ASSERT_TRUE(body.network->ExecutionOrder());
  EXPECT_EQ(BlockById(body.network, L"b1")->order, 0);
  // Levels rise by one from box to box, so b1 has 0 and b5000 has 4999.
  EXPECT_EQ(BlockById(body.network, L"b5000")->order, count - 1);
}
