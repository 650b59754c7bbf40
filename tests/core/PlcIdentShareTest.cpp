#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/PlcIdent.h"

// Identifiers share one representation of their text and key: copies and
// identifiers set from the same text refer to it, and changing one identifier
// never changes another.

namespace {

class PlcIdentShareTest : public ::testing::Test {
 protected:
  void TearDown() override { CPlcIdent::SetCaseSensitivity(false); }
};

}  // namespace

TEST_F(PlcIdentShareTest, CopiesAndEqualTextsShareTheText) {
  CPlcIdent a(L"Motor_1");
  CPlcIdent copy(a);
  CPlcIdent assigned;
  assigned = a;
  CPlcIdent same(CString(L"Motor_1"));
  EXPECT_EQ(copy.GetString(), a.GetString());
  EXPECT_EQ(assigned.GetString(), a.GetString());
  EXPECT_EQ(same.GetString(), a.GetString());
  EXPECT_EQ(&same.GetEncoding(), &a.GetEncoding());
  // Setting the text it already holds keeps the representation.
  const wchar_t* before = a.GetString();
  a.Set(L"Motor_1");
  EXPECT_EQ(a.GetString(), before);
  // A text that differs in case only is a text of its own with the same key.
  CPlcIdent upper(L"MOTOR_1");
  EXPECT_NE(upper.GetString(), a.GetString());
  EXPECT_TRUE(upper == a);
  EXPECT_EQ(upper.GetEncoding().str(), a.GetEncoding().str());
}

TEST_F(PlcIdentShareTest, ChangingOneLeavesTheOthers) {
  CPlcIdent a(L"speed");
  CPlcIdent b(a);
  CPlcIdent c(a);
  b = L"torque";
  c.Format(L"gear%d", 2);
  EXPECT_EQ(a.Get().str(), L"speed");
  EXPECT_EQ(a.GetEncoding().str(), L"SPEED");
  EXPECT_EQ(b.Get().str(), L"torque");
  EXPECT_EQ(b.GetEncoding().str(), L"TORQUE");
  EXPECT_EQ(c.Get().str(), L"gear2");
  EXPECT_EQ(c.GetEncoding().str(), L"GEAR2");
  b.Empty();
  EXPECT_TRUE(b.IsEmpty());
  EXPECT_EQ(a.Get().str(), L"speed");
  CPlcIdent moved(std::move(c));
  EXPECT_EQ(moved.Get().str(), L"gear2");
  a = std::move(moved);
  EXPECT_EQ(a.Get().str(), L"gear2");
  const CPlcIdent& self = a;
  a = self;  // self-assignment keeps the text
  EXPECT_EQ(a.Get().str(), L"gear2");
  a.Set(a.GetString());  // setting from its own text as well
  EXPECT_EQ(a.Get().str(), L"gear2");
  // Released by all, the text can be set afresh.
  a.Empty();
  moved = CPlcIdent();
  CPlcIdent again(L"gear2");
  EXPECT_EQ(again.GetEncoding().str(), L"GEAR2");
}

TEST_F(PlcIdentShareTest, TheSwitchInForceMakesItsOwnKey) {
  CPlcIdent folded(L"abc");
  CPlcIdent plain(L"ABC");
  CPlcIdent::SetCaseSensitivity(true);
  CPlcIdent exact(L"abc");
  CPlcIdent exactPlain(L"ABC");
  EXPECT_EQ(folded.GetEncoding().str(), L"ABC");
  EXPECT_EQ(folded.GetEncodedForm().str(), L"ABC");
  EXPECT_EQ(exact.GetEncoding().str(), L"abc");
  EXPECT_EQ(exact.GetEncodedForm().str(), L"abc");
  EXPECT_TRUE(plain.GetEncodedForm().IsEmpty());
  EXPECT_EQ(exactPlain.GetEncodedForm().str(), L"ABC");
  // Setting the same text again under the other switch re-encodes it.
  folded.Set(L"abc");
  EXPECT_EQ(folded.GetEncoding().str(), L"abc");
  plain.Set(L"ABC");
  EXPECT_EQ(plain.GetEncodedForm().str(), L"ABC");
  CPlcIdent::SetCaseSensitivity(false);
  exact.Set(exact.GetString());
  EXPECT_EQ(exact.GetEncoding().str(), L"ABC");
  EXPECT_EQ(exact.Get().str(), L"abc");
}

// Comparing with a text gives what comparing with an identifier set from that
// text now gives, under both switches.
TEST_F(PlcIdentShareTest, ComparingWithTextAsWithIdentifier) {
  const wchar_t* const texts[] = {L"",     L"a",     L"A",      L"ab",     L"AB",       L"abc",      L"A_",
                                  L"'ab'", L"'AB'",  L"\"ab\"", L"x\u00E4", L"X\u00C4", L"X\u00E4", L"motor_10",
                                  L"Motor_1", L"MOTOR_1", L"b"};
  for (bool sensitive : {false, true}) {
    for (const wchar_t* left : texts) {
      CPlcIdent::SetCaseSensitivity(sensitive);
      const CPlcIdent id(left);
      for (const wchar_t* right : texts) {
        const CPlcIdent other(right);
        const CString text(right);
        SCOPED_TRACE(testing::Message() << "sensitive " << sensitive << " '" << left << "' vs '" << right << "'");
        EXPECT_EQ(id == right, id == other);
        EXPECT_EQ(id != right, id != other);
        EXPECT_EQ(id < right, id < other);
        EXPECT_EQ(id > right, id > other);
        EXPECT_EQ(id == text, id == other);
        EXPECT_EQ(id < text, id < other);
        EXPECT_EQ(id > text, id > other);
      }
    }
  }
  // The identifier keeps the key made at its setting; the text gets the switch in force.
  CPlcIdent::SetCaseSensitivity(false);
  const CPlcIdent folded(L"abc");
  CPlcIdent::SetCaseSensitivity(true);
  EXPECT_TRUE(folded == L"ABC");
  EXPECT_FALSE(folded == L"abc");
  EXPECT_TRUE(folded > L"ABB");
}

// Threads that set, copy and drop identifiers of the same texts at once leave
// every identifier with its own text.
TEST_F(PlcIdentShareTest, ThreadsShareRepresentations) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      std::vector<CPlcIdent> kept;
      for (int i = 0; i < kRounds; ++i) {
        CPlcIdent id;
        id.Format(L"name%d", i % 37);
        CPlcIdent copy(id);
        kept.push_back(copy);
        if (kept.size() > 50) kept.erase(kept.begin());
        CString expected;
        expected.Format(L"NAME%d", i % 37);
        if (copy.GetEncoding().str() != expected.str()) ++failures[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
}

// While a shared phase lasts, its threads count their references to the
// representations it keeps on their own; a thread outside the phase counts
// as always. References made before the phase and dropped on one of its
// threads, made on its threads and kept beyond it, or made and dropped
// within it leave every identifier with its text and with the one
// representation of that text (a count taken too low would free one still
// in use, which the sanitizer build reports). Each thread also meets
// thousands of names that the other threads meet too, so that its own
// counts outgrow their first table while the phase lasts.
TEST_F(PlcIdentShareTest, ThreadsOfASharedPhaseCountTheirReferencesOnTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kCopies = 3000;
  auto kept = std::make_unique<CPlcIdent>(L"phaseKept");
  const CString* const keptKey = &kept->GetEncoding();
  std::vector<CPlcIdent> madeBefore(kCopies, *kept);
  std::vector<std::vector<CPlcIdent>> madeDuring(kThreads + 1);
  {
    const CPlcIdent::CSharedPhase phase;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        const CPlcIdent::CThreadCounts counts;
        std::vector<CPlcIdent>& own = madeDuring[static_cast<std::size_t>(t)];
        for (int i = 0; i < kCopies; ++i) {
          own.push_back(i % 2 == 0 ? CPlcIdent(*kept) : CPlcIdent(L"phaseKept"));
          own.emplace_back(CString(L"phaseNew") + CString(std::to_wstring(i % 10).c_str()));
          const CPlcIdent many(CString(L"phaseMany") + CString(std::to_wstring((i * 7 + t) % 2500).c_str()));
          if (i % 3 == t % 3) own.push_back(many);
          const CPlcIdent passing(L"phaseKept");
          CPlcIdent assigned;
          assigned = own.front();
        }
        if (t == 0) madeBefore.clear();
      });
    }
    threads.emplace_back([&] {
      for (int i = 0; i < kCopies; ++i) {
        madeDuring[kThreads].emplace_back(L"phaseKept");
        const CPlcIdent passing(madeDuring[kThreads].back());
      }
    });
    for (std::thread& thread : threads) thread.join();
  }
  kept.reset();
  int wrong = 0;
  for (const std::vector<CPlcIdent>& own : madeDuring) {
    for (const CPlcIdent& id : own) {
      if (id.Get().str() == L"phaseKept") {
        if (&id.GetEncoding() != keptKey) ++wrong;
      } else if ((id.Get().str().rfind(L"phaseNew", 0) != 0 && id.Get().str().rfind(L"phaseMany", 0) != 0) ||
                 !(CPlcIdent(id.GetString()) == id) || &CPlcIdent(id.GetString()).GetEncoding() != &id.GetEncoding()) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(madeDuring[kThreads].size(), static_cast<std::size_t>(kCopies));
}
