#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/PlcIdent.h"

// The table that lets identifiers of equal texts share one representation:
// it must keep finding every representation in use while it grows and while
// others leave it, whatever the order, and from several threads at once.
// A representation found again shows as the same key object.

namespace {

std::wstring NameOf(const wchar_t* prefix, int i) { return prefix + std::to_wstring(i); }

// Whether an identifier set afresh from the text shares the representation of `kept`.
bool FoundAgain(const CPlcIdent& kept) {
  const CPlcIdent again(kept.GetString());
  return &again.GetEncoding() == &kept.GetEncoding();
}

class PlcIdentTableTest : public ::testing::Test {
 protected:
  void TearDown() override { CPlcIdent::SetCaseSensitivity(false); }
};

}  // namespace

TEST_F(PlcIdentTableTest, EveryTextIsFoundWhileTheTableGrows) {
  // Far more texts than the table starts with, some of which differ in their
  // last units only.
  std::vector<CPlcIdent> kept;
  for (int i = 0; i < 40000; ++i) kept.emplace_back(NameOf(L"tag", i).c_str());
  int lost = 0;
  for (const CPlcIdent& id : kept) {
    if (!FoundAgain(id)) ++lost;
  }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(kept[12345].Get().str(), L"tag12345");
  EXPECT_EQ(kept[12345].GetEncoding().str(), L"TAG12345");
  EXPECT_EQ(kept[7].GetLength(), 4);
}

// Removing representations in any order keeps the others reachable: the
// entries behind a freed place move up, none is skipped or found twice.
TEST_F(PlcIdentTableTest, RemovalsInAnyOrderKeepTheOthersFound) {
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    std::vector<CPlcIdent> kept;
    for (int i = 0; i < 20000; ++i) kept.emplace_back(NameOf(L"slot", i).c_str());
    std::shuffle(kept.begin(), kept.end(), random);
    // Drop two thirds, checking the rest now and then.
    int lost = 0;
    const std::size_t keep = kept.size() / 3;
    while (kept.size() > keep) {
      kept.pop_back();
      if (kept.size() % 997 == 0) {
        for (const CPlcIdent& id : kept) {
          if (!FoundAgain(id)) ++lost;
        }
      }
    }
    for (const CPlcIdent& id : kept) {
      if (!FoundAgain(id)) ++lost;
    }
    EXPECT_EQ(lost, 0) << round;
    // Texts given up by every identifier are made afresh with their own text.
    const CPlcIdent fresh(L"slot19999x");
    EXPECT_EQ(fresh.GetEncoding().str(), L"SLOT19999X");
  }
}

// The same text under the two switches gives two representations, each found
// under its own switch, also after the other one went.
TEST_F(PlcIdentTableTest, EachSwitchFindsItsOwnRepresentation) {
  struct Case {
    const wchar_t* text;
    const wchar_t* foldedKey;
    bool foldedStored;
  };
  const Case cases[] = {
      {L"motor", L"MOTOR", true},
      {L"MOTOR", L"MOTOR", false},
      {L"'motor'", L"'motor'", true},
      {L"\"Motor\"", L"\"Motor\"", true},
      {L"x\u00e4", L"X\u00e4", true},
      {L"1_2", L"1_2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
    CPlcIdent::SetCaseSensitivity(false);
    auto folded = std::make_unique<CPlcIdent>(c.text);
    CPlcIdent::SetCaseSensitivity(true);
    const CPlcIdent exact(c.text);
    EXPECT_NE(&exact.GetEncoding(), &folded->GetEncoding());
    EXPECT_EQ(exact.GetEncoding().str(), c.text);
    EXPECT_EQ(exact.GetEncodedForm().str(), c.text);
    EXPECT_TRUE(FoundAgain(exact));
    CPlcIdent::SetCaseSensitivity(false);
    EXPECT_EQ(folded->GetEncoding().str(), c.foldedKey);
    EXPECT_EQ(folded->GetEncodedForm().IsEmpty(), !c.foldedStored);
    EXPECT_EQ(folded->Get().str(), c.text);
    EXPECT_TRUE(FoundAgain(*folded));
    folded.reset();
    CPlcIdent::SetCaseSensitivity(true);
    EXPECT_TRUE(FoundAgain(exact));
    EXPECT_EQ(exact.Get().str(), c.text);
  }
}

// Threads that fill the table with texts of their own (so that it grows under
// them) and drop them again, while sharing a few texts, lose none.
TEST_F(PlcIdentTableTest, ThreadsFillAndEmptyTheTable) {
  constexpr int kThreads = 4;
  constexpr int kNames = 6000;
  std::atomic<int> lost{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &lost] {
      std::vector<CPlcIdent> own;
      std::vector<CPlcIdent> shared;
      const std::wstring prefix = L"t" + std::to_wstring(t) + L"_";
      for (int i = 0; i < kNames; ++i) {
        own.emplace_back(NameOf(prefix.c_str(), i).c_str());
        shared.emplace_back(NameOf(L"common", i % 50).c_str());
      }
      for (int i = 0; i < kNames; i += 3) {
        own[static_cast<std::size_t>(i)].Empty();
        shared[static_cast<std::size_t>(i)].Empty();
      }
      for (int i = 0; i < kNames; ++i) {
        const CPlcIdent& id = own[static_cast<std::size_t>(i)];
        if (i % 3 == 0) continue;
        if (!FoundAgain(id) || id.Get().str() != NameOf(prefix.c_str(), i)) ++lost;
        const CPlcIdent& common = shared[static_cast<std::size_t>(i)];
        if (common.Get().str() != NameOf(L"common", i % 50)) ++lost;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(lost.load(), 0);
}
