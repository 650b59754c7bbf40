// The name index of object lists against a plain model of its rules: objects
// are filed in the order the list's operations file them (appended ones when
// the index is next used), a key's objects are reported in filing order, a
// rename files the object anew at the end of its new key, and removed or
// destroyed objects leave every list. Long random runs over few keys make long
// runs of equal keys in the hash table, which grow, wrap around and close up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PlcObjectTestSupport.h"
#include "core/PlcObjList.h"
#include "platform/ProgramError.h"

using rktest::TestObject;

namespace {

std::wstring KeyOf(const CPlcObject* obj) { return obj->GetName().GetEncoding().str(); }

// What a list should hold: its sequence, how many objects at its tail wait to
// be filed, and the objects filed under each key in filing order.
struct Model {
  std::vector<CPlcObject*> seq;
  std::size_t pending = 0;
  std::map<std::wstring, std::vector<CPlcObject*>> filed;

  void Settle() {
    for (std::size_t i = seq.size() - pending; i < seq.size(); ++i) filed[KeyOf(seq[i])].push_back(seq[i]);
    pending = 0;
  }
  bool Unfile(const CPlcObject* obj, const std::wstring& key) {
    auto entry = filed.find(key);
    if (entry == filed.end()) return false;
    auto it = std::find(entry->second.begin(), entry->second.end(), obj);
    if (it == entry->second.end()) return false;
    entry->second.erase(it);
    if (entry->second.empty()) filed.erase(entry);
    return true;
  }
  bool Holds(const CPlcObject* obj) const { return std::find(seq.begin(), seq.end(), obj) != seq.end(); }
};

void ExpectSequence(const CPlcObjList& list, const Model& model) {
  const std::vector<CPlcObject*> actual(list.begin(), list.end());
  EXPECT_EQ(actual, model.seq);
}

// Every key's objects, read through FindByNameMultiple (the map view).
void ExpectAllFiled(const CPlcObjList& list, const Model& model) {
  for (const auto& [key, objects] : model.filed) {
    const auto& found = list.FindByNameMultiple(key.c_str());
    EXPECT_EQ(std::vector<CPlcObject*>(found.begin(), found.end()), objects);
  }
  EXPECT_EQ(list.GetNameIndex().size(), model.filed.size());
}

class IndexRun {
 public:
  IndexRun(unsigned seed, int keys, bool viewFirst)
      : m_random(seed), m_keys(keys), m_viewFirst(viewFirst), m_owner(false, L"owner"), m_refs(true, L"refs") {
    if (m_viewFirst) {
      // From here on both lists keep their map view in step.
      EXPECT_TRUE(m_owner.GetNameIndex().empty());
      EXPECT_TRUE(m_refs.GetNameIndex().empty());
    }
  }

  void Step() {
    switch (Pick(10)) {
      case 0: case 1: case 2: AddTail(); break;
      case 3: Insert(); break;
      case 4: Remove(); break;
      case 5: Rename(); break;
      case 6: Refer(); break;
      case 7: Look(); break;
      case 8: if (Pick(8) == 0) Reverse(); else AddTail(); break;
      default: if (Pick(4) == 0) Check(); else AddTail(); break;
    }
  }

  void Check() {
    m_ownerModel.Settle();
    m_refsModel.Settle();
    ExpectSequence(m_owner, m_ownerModel);
    ExpectSequence(m_refs, m_refsModel);
    if (m_viewFirst) {
      ExpectAllFiled(m_owner, m_ownerModel);
      ExpectAllFiled(m_refs, m_refsModel);
    } else {
      for (const Model* model : {&m_ownerModel, &m_refsModel}) {
        const CPlcObjList& list = model == &m_ownerModel ? m_owner : m_refs;
        for (int k = 0; k < m_keys; ++k) {
          const std::wstring key = L"K" + std::to_wstring(k);
          auto entry = model->filed.find(key);
          EXPECT_EQ(list.FindByName(key.c_str()), entry == model->filed.end() ? nullptr : entry->second.front());
        }
      }
    }
  }

  // The table, read whole at the end (this makes the map view of a list
  // that had none: its per-key order comes from the table's runs).
  void CheckWhole() {
    m_ownerModel.Settle();
    m_refsModel.Settle();
    ExpectAllFiled(m_owner, m_ownerModel);
    ExpectAllFiled(m_refs, m_refsModel);
  }

  std::size_t Size() const { return m_ownerModel.seq.size(); }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  CString Name() {
    // Keys fold case: "k3" and "K3" are one key.
    CString name;
    name.Format(Pick(2) ? L"K%d" : L"k%d", Pick(m_keys));
    return name;
  }
  CPlcObject* AnyOwned() { return m_ownerModel.seq.empty() ? nullptr : m_ownerModel.seq[Pick(static_cast<int>(m_ownerModel.seq.size()))]; }

  void AddTail() {
    auto* obj = new TestObject(Name());
    ASSERT_TRUE(m_owner.AddTail(obj));
    m_ownerModel.seq.push_back(obj);
    ++m_ownerModel.pending;
  }

  void Insert() {
    auto* obj = new TestObject(Name());
    m_ownerModel.Settle();
    if (m_ownerModel.seq.empty() || Pick(2) == 0) {
      ASSERT_TRUE(m_owner.AddHead(obj));
      m_ownerModel.seq.insert(m_ownerModel.seq.begin(), obj);
    } else {
      const int at = Pick(static_cast<int>(m_ownerModel.seq.size()));
      ASSERT_TRUE(m_owner.InsertBefore(m_ownerModel.seq[at], obj));
      m_ownerModel.seq.insert(m_ownerModel.seq.begin() + at, obj);
    }
    m_ownerModel.filed[KeyOf(obj)].push_back(obj);
  }

  void Remove() {
    CPlcObject* obj = AnyOwned();
    if (obj == nullptr) return;
    m_ownerModel.Settle();
    m_ownerModel.seq.erase(std::find(m_ownerModel.seq.begin(), m_ownerModel.seq.end(), obj));
    m_ownerModel.Unfile(obj, KeyOf(obj));
    // The destroyed object leaves the reference list, each node of it.
    if (m_refsModel.Holds(obj)) {
      m_refsModel.Settle();
      while (m_refsModel.Unfile(obj, KeyOf(obj))) {
      }
      std::erase(m_refsModel.seq, obj);
    }
    ASSERT_TRUE(m_owner.Remove(obj, true));
  }

  void Rename() {
    CPlcObject* obj = AnyOwned();
    if (obj == nullptr) return;
    const CString name = Name();
    const std::wstring oldKey = KeyOf(obj);
    // The owner files it anew even when the key stays.
    m_ownerModel.Settle();
    m_ownerModel.Unfile(obj, oldKey);
    obj->SetName(name.GetString());
    const std::wstring newKey = KeyOf(obj);
    m_ownerModel.filed[newKey].push_back(obj);
    // Each node in the reference list moves from the old key to the new one.
    if (newKey != oldKey)
      for (std::size_t n = std::count(m_refsModel.seq.begin(), m_refsModel.seq.end(), obj); n > 0; --n) {
        m_refsModel.Settle();
        if (m_refsModel.Unfile(obj, oldKey)) m_refsModel.filed[newKey].push_back(obj);
      }
  }

  void Refer() {
    CPlcObject* obj = AnyOwned();
    if (obj == nullptr) return;
    ASSERT_TRUE(m_refs.AddTail(obj));
    m_refsModel.seq.push_back(obj);
    ++m_refsModel.pending;
  }

  void Look() {
    const bool refs = Pick(2) == 0;
    Model& model = refs ? m_refsModel : m_ownerModel;
    model.Settle();
    const CString name = Name();
    auto entry = model.filed.find(CPlcIdent(name).GetEncoding().str());
    CPlcObject* expected = entry == model.filed.end() ? nullptr : entry->second.front();
    EXPECT_EQ((refs ? m_refs : m_owner).FindByName(name.GetString()), expected);
  }

  void Reverse() {
    m_ownerModel.Settle();
    m_owner.Reverse();
    std::reverse(m_ownerModel.seq.begin(), m_ownerModel.seq.end());
  }

  std::mt19937 m_random;
  int m_keys;
  bool m_viewFirst;
  CPlcObjList m_owner;
  CPlcObjList m_refs;
  Model m_ownerModel;
  Model m_refsModel;
};

}  // namespace

TEST(PlcObjListIndex, RandomRunsKeepTheFilingOrder) {
  struct Case {
    int keys;
    bool viewFirst;
    int steps;
  };
  const Case cases[] = {{1, false, 300}, {3, false, 3000}, {40, false, 3000}, {1000, false, 3000},
                        {3, true, 1500}, {40, true, 1500}, {1000, true, 1500}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " keys, map view " << (c.viewFirst ? "from the start" : "at the end"));
    ProgramErrorCapture capture;
    {
      IndexRun run(seed++, c.keys, c.viewFirst);
      for (int i = 0; i < c.steps && !testing::Test::HasFatalFailure(); ++i) run.Step();
      run.Check();
      run.CheckWhole();
      EXPECT_GT(run.Size(), 100u);
    }
    EXPECT_EQ(capture.Count(), 0u);
  }
}

// A list that was moved, assigned or reset keeps the map view it handed out,
// and the view follows what the list holds afterwards.
TEST(PlcObjListIndex, MapViewStaysWithItsList) {
  CPlcObjList list(false, L"list");
  const CPlcObjList::NameIndex& view = list.GetNameIndex();
  list.AddTail(new TestObject(L"a"));
  list.AddTail(new TestObject(L"b"));
  EXPECT_EQ(list.FindByName(L"A")->GetName().Get(), L"a");
  EXPECT_EQ(view.size(), 2u);

  CPlcObjList other(false, L"other");
  other.AddTail(new TestObject(L"c"));
  list = std::move(other);
  EXPECT_EQ(&list.GetNameIndex(), &view);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view.begin()->first, L"C");
  EXPECT_TRUE(other.GetNameIndex().empty());

  list.Reset();
  EXPECT_TRUE(view.empty());
  list.AddTail(new TestObject(L"d"));
  EXPECT_EQ(list.FindByNameMultiple(L"D").size(), 1u);
  EXPECT_EQ(view.size(), 1u);
}
