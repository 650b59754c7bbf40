/*
 * Checks how objects are ordered for a build by their dependencies. Nodes go into a map that
 * numbers them, a matrix built from the map closes those direct dependencies into full
 * reachability, and an order with dependencies first is then computed from it. The calls must come
 * in that sequence: nodes for the objects and their dependencies, then Build, then ComputeOrder or
 * AddProgramDependencies. The last tests cover the build set that holds the resulting orders and
 * the dependencies of each program. Matrix rows and columns are node indexes, so the tests make
 * nodes in a deliberate order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "build/PlcDependency.h"
#include "build/PlcModuleBuildSet.h"
#include "platform/ProgramError.h"
#include "platform/StdioFile.h"

namespace {

// A project object of any kind, enough for ordering.
class TestObject : public CPlcObject {
 public:
  TestObject(enuPLCObjType kind, const wchar_t* name) {
    SetObjectType(kind);
    SetName(name);
  }
  CPlcObject* CreateCopy() const override { return new TestObject(*this); }
};

// Owns the objects and a map of their nodes.
class Graph {
 public:
  // The graph keeps ownership. Each object sits behind its own unique_ptr, so the returned pointer
  // stays valid when the vector grows.
  TestObject* Add(enuPLCObjType kind, const wchar_t* name) {
    objects_.push_back(std::make_unique<TestObject>(kind, name));
    return objects_.back().get();
  }
  // Nodes are made in the order given, which fixes their indexes.
  void Depend(CPlcObject* from, std::initializer_list<CPlcObject*> to) {
    // An existing node is reused, so repeated calls for one object add to its dependencies. A call
    // with an empty list still makes the node, which Build needs for objects that are merely
    // depended on.
    CPlcDependencyNode* node = map_.Find(from);
    if (node == nullptr) {
      node = new CPlcDependencyNode(from);
      // The map owns the node once Insert succeeds.
      EXPECT_TRUE(map_.Insert(node));
    }
    // AddDependency puts the newest first, so the node's list runs opposite to the arguments.
    for (CPlcObject* dependency : to) node->AddDependency(dependency);
  }
  CPlcDependencyMap& Map() { return map_; }

 private:
  // Declared before the map, so it is destroyed after it: the nodes go first, while the objects
  // they point to still exist.
  std::vector<std::unique_ptr<TestObject>> objects_;
  CPlcDependencyMap map_;
};

std::vector<std::wstring> Names(const CPlcObjList& list) {
  std::vector<std::wstring> names;
  for (const CPlcObject* o : list) names.push_back(o->GetName().GetString());
  return names;
}

// A temporary Deps file, read back as text.
class DepsFile {
 public:
  DepsFile() {
    // ctest runs every test in a process of its own: the name carries the process id.
    path_ = ::testing::TempDir() + "deps_" + std::to_string(::getpid()) + "_" + std::to_string(++counter_) + ".lst";
    // Widens character by character, which is enough for a path in plain ASCII.
    const std::wstring wide(path_.begin(), path_.end());
    EXPECT_TRUE(file_.Open(wide.c_str(), CStdioFile::modeCreate | CStdioFile::modeWrite));
  }
  ~DepsFile() { std::remove(path_.c_str()); }
  CStdioFile* File() { return &file_; }
  // Ends the writing: the file is closed first so that buffered output reaches the disk. Call it
  // after the last step that dumps to the file.
  std::wstring Text() {
    file_.Close();
    std::FILE* f = std::fopen(path_.c_str(), "rb");
    std::string bytes;
    if (f != nullptr) {
      // An int, so that EOF stays distinct from a byte of value 0xFF.
      int c = 0;
      while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
      std::fclose(f);
    }
    // Decoding the bytes as UTF-8 lets the tests compare characters, also beyond ASCII.
    return Utf8ToWide(bytes.data(), bytes.size());
  }

 private:
  // Tells apart several files made in one process, where the process id is the same.
  static inline int counter_ = 0;
  std::string path_;
  CStdioFile file_;
};

TEST(PlcDependencyNodeTest, DuplicatesAndCompaction) {
  TestObject a(PLCOBJ_FUNCTION, L"A");
  TestObject b(PLCOBJ_FUNCTION, L"B");
  TestObject c(PLCOBJ_FUNCTION, L"C");
  CPlcDependencyNode node(&a);
  EXPECT_EQ(node.GetIndex(), -1);
  node.AddDependency(&b);
  node.AddDependency(&c);
  // The repeated B is dropped and does not move to the front: adding B, C, B gives C, B.
  node.AddDependency(&b);
  std::vector<const CPlcObject*> deps(node.GetDependencies().begin(), node.GetDependencies().end());
  ASSERT_EQ(deps.size(), 2u);
  EXPECT_EQ(deps[0], &c);  // the newest first
  EXPECT_EQ(deps[1], &b);

  // Compacting closes the node. A later AddDependency reports one program error and leaves the
  // list at its two entries.
  node.Compact();
  ProgramErrorCapture capture;
  node.AddDependency(&a);
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcModulePreprocessor");
  EXPECT_EQ(std::distance(node.GetDependencies().begin(), node.GetDependencies().end()), 2);
}

TEST(PlcDependencyMapTest, InsertRefusesASecondNodeAndCountsOn) {
  TestObject a(PLCOBJ_FUNCTION, L"A");
  TestObject b(PLCOBJ_FUNCTION, L"B");
  CPlcDependencyMap map;
  ASSERT_TRUE(map.Insert(new CPlcDependencyNode(&a)));
  // Held by the test because a refused Insert does not take ownership. The refused node keeps
  // index -1 and uses up no number, so B's node below gets 1.
  auto second = std::make_unique<CPlcDependencyNode>(&a);
  EXPECT_FALSE(map.Insert(second.get()));
  EXPECT_EQ(second->GetIndex(), -1);
  EXPECT_EQ(map.GetCount(), 1);
  ASSERT_TRUE(map.Insert(new CPlcDependencyNode(&b)));
  EXPECT_EQ(map.Find(&b)->GetIndex(), 1);
  // Reset empties the map but not the counter. After indexes 0 and 1 the next node gets 2,
  // although it is then alone in the map.
  map.Reset();
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.GetInsertCounter(), 2);
  ASSERT_TRUE(map.Insert(new CPlcDependencyNode(&a)));
  EXPECT_EQ(map.Find(&a)->GetIndex(), 2);
}

TEST(PlcDependencyMapTest, CopiesNeverShareNodes) {
  TestObject a(PLCOBJ_FUNCTION, L"A");
  TestObject b(PLCOBJ_FUNCTION, L"B");
  auto original = std::make_unique<CPlcDependencyMap>();
  CPlcDependencyNode* node = new CPlcDependencyNode(&a);
  node->AddDependency(&b);
  ASSERT_TRUE(original->Insert(node));
  // Copy and assignment both clone the nodes with their index and dependencies and take over the
  // insert counter. Sharing nodes would leave the copies with dangling pointers once the original
  // is deleted.
  CPlcDependencyMap copy(*original);
  CPlcDependencyMap assigned;
  assigned = *original;
  EXPECT_NE(copy.Find(&a), node);
  EXPECT_NE(assigned.Find(&a), node);
  original.reset();  // deletes only its own node
  ASSERT_NE(copy.Find(&a), nullptr);
  EXPECT_EQ(copy.Find(&a)->GetIndex(), 0);
  EXPECT_EQ(*copy.Find(&a)->GetDependencies().begin(), &b);
  EXPECT_EQ(copy.GetInsertCounter(), 1);
  // The reference makes this a self-assignment, which must not delete the map's own nodes before
  // copying them.
  const auto& self = assigned;
  assigned = self;
  EXPECT_EQ(assigned.GetCount(), 1);
}

TEST(PlcDependencyMatrixTest, ChainIsOrderedFromTheEnd) {
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"A");
  CPlcObject* b = g.Add(PLCOBJ_FUNCTION, L"B");
  CPlcObject* c = g.Add(PLCOBJ_FUNCTION, L"C");
  g.Depend(a, {b});
  g.Depend(b, {c});
  g.Depend(c, {});
  // The null file means that nothing is dumped. Indexes follow the Depend calls: A is 0, B is 1, C
  // is 2, and IsSet(row, column) asks whether the row's object depends on the column's.
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"POU");
  ASSERT_TRUE(matrix.Build());
  EXPECT_TRUE(matrix.IsSet(0, 1));
  EXPECT_TRUE(matrix.IsSet(0, 2));  // through B
  EXPECT_FALSE(matrix.IsSet(0, 0));
  EXPECT_FALSE(matrix.IsSet(2, 0));
  // The first argument makes this a reference list, which does not own its entries. ComputeOrder
  // insists on that.
  CPlcObjList order(true, false, nullptr);
  EXPECT_TRUE(matrix.ComputeOrder(order));
  EXPECT_EQ(Names(order), (std::vector<std::wstring>{L"C", L"B", L"A"}));
  EXPECT_TRUE(matrix.GetRecursiveObjects().empty());
}

TEST(PlcDependencyMatrixTest, ClosureReachesBackwardAndThroughLongCycles) {
  // Indexes: 0 -> 3 -> 1 -> 4 -> 2 -> 0 is one cycle; 5 depends on 2.
  Graph g;
  std::vector<CPlcObject*> o;
  for (const wchar_t* name : {L"N0", L"N1", L"N2", L"N3", L"N4", L"N5"}) o.push_back(g.Add(PLCOBJ_FB, name));
  // The edges go up and down in index, so one sweep over the rows in index order would miss some:
  // 0 reaches 2 only by way of 3, 1 and 4.
  g.Depend(o[0], {o[3]});
  g.Depend(o[1], {o[4]});
  g.Depend(o[2], {o[0]});
  g.Depend(o[3], {o[1]});
  g.Depend(o[4], {o[2]});
  g.Depend(o[5], {o[2]});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  // Each member of the cycle reaches itself too, so the diagonal is set here.
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_TRUE(matrix.IsSet(r, c)) << r << "," << c;
  for (int c = 0; c < 5; ++c) EXPECT_TRUE(matrix.IsSet(5, c));
  // N5 reaches the cycle but nothing leads back to it. It is therefore not recursive, and five
  // objects are reported rather than six.
  EXPECT_FALSE(matrix.IsSet(5, 5));
  for (int r = 0; r < 5; ++r) EXPECT_FALSE(matrix.IsSet(r, 5));
  CPlcObjList order(true, false, nullptr);
  EXPECT_FALSE(matrix.ComputeOrder(order));
  EXPECT_EQ(matrix.GetRecursiveObjects().size(), 5u);
}

// Closure against a plain reachability walk from every node, over random
// graphs with cycles, self-dependencies and dependencies in both index directions.
TEST(PlcDependencyMatrixTest, ClosureIsReachabilityOnRandomGraphs) {
  // A fixed seed makes the graphs the same on each run, so a failing round can be repeated.
  std::uint32_t seed = 12345u;
  const auto next = [&seed]() {
    // Unsigned overflow wraps by definition, which this generator relies on.
    seed = seed * 1103515245u + 12345u;
    // Uses the upper bits, since the low bits of such a generator repeat in short cycles. The
    // result lies in 0 to 32767.
    return (seed >> 16) & 0x7FFFu;
  };
  for (int round = 0; round < 40; ++round) {
    const int n = 1 + static_cast<int>(next() % 24);
    // Between 1 and 6, so each possible edge exists with a chance of 1/16 to 6/16.
    const unsigned density = 1 + next() % 6;  // in 16ths
    Graph g;
    std::vector<CPlcObject*> o;
    for (int i = 0; i < n; ++i) o.push_back(g.Add(PLCOBJ_FUNCTION, (L"N" + std::to_wstring(i)).c_str()));
    std::vector<std::vector<int>> edges(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Makes the node before any edge is drawn, so index i belongs to o[i] even if it ends up
      // without dependencies.
      g.Depend(o[i], {});
      for (int j = 0; j < n; ++j)
        if (next() % 16 < density) {
          g.Depend(o[i], {o[j]});
          edges[i].push_back(j);
        }
    }
    CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
    ASSERT_TRUE(matrix.Build());
    for (int i = 0; i < n; ++i) {
      std::vector<bool> reached(static_cast<std::size_t>(n), false);
      // The walk starts from the direct dependencies, not from i itself. Node i thus counts as
      // reached only when a path leads back to it, just as on the matrix diagonal.
      std::vector<int> work(edges[i].begin(), edges[i].end());
      while (!work.empty()) {
        const int j = work.back();
        work.pop_back();
        // Skipping visited nodes is what ends the walk on a cycle.
        if (reached[j]) continue;
        reached[j] = true;
        work.insert(work.end(), edges[j].begin(), edges[j].end());
      }
      for (int j = 0; j < n; ++j) ASSERT_EQ(matrix.IsSet(i, j), reached[j]) << "round " << round << ": " << i << "," << j;
    }
  }
}

// A chain of thousands of objects, each on the next one by index: every row
// reaches all later ones. Closing it stays quadratic (it was cubic once).
TEST(PlcDependencyMatrixTest, LongChainClosesCompletely) {
  const int n = 2000;
  Graph g;
  std::vector<CPlcObject*> o;
  for (int i = 0; i < n; ++i) o.push_back(g.Add(PLCOBJ_FB, (L"F" + std::to_wstring(i)).c_str()));
  for (int i = 0; i < n; ++i) {
    if (i + 1 < n)
      g.Depend(o[i], {o[i + 1]});
    else
      g.Depend(o[i], {});
  }
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  // Samples both ends and the middle. Row i reaches the n - 1 - i later objects: 1999 for row 0, 1
  // for row 1998 and none for row 1999.
  for (const int i : {0, 1, n / 2, n - 2, n - 1}) {
    int count = 0;
    for (int j = 0; j < n; ++j) count += matrix.IsSet(i, j) ? 1 : 0;
    EXPECT_EQ(count, n - 1 - i) << i;
    EXPECT_FALSE(matrix.IsSet(i, i));
  }
  CPlcObjList order(true, false, nullptr);
  EXPECT_TRUE(matrix.ComputeOrder(order));
  // The last object depends on nothing and so comes first; the first depends on all the others and
  // comes last.
  EXPECT_EQ(order.GetHead(), o[n - 1]);
  EXPECT_EQ(order.GetTail(), o[0]);
}

TEST(PlcDependencyMatrixTest, SelfRecursiveObjectIsReportedAndOrdered) {
  Graph g;
  CPlcObject* f = g.Add(PLCOBJ_FUNCTION, L"F");
  CPlcObject* r = g.Add(PLCOBJ_FUNCTION, L"R");
  g.Depend(f, {});
  g.Depend(r, {r});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  CPlcObjList order(true, false, nullptr);
  // False signals recursion, not a missing result: the recursive object is still placed in the
  // order.
  EXPECT_FALSE(matrix.ComputeOrder(order));
  ASSERT_EQ(matrix.GetRecursiveObjects().size(), 1u);
  EXPECT_EQ(matrix.GetRecursiveObjects()[0], r);
  EXPECT_EQ(Names(order), (std::vector<std::wstring>{L"F", L"R"}));
}

TEST(PlcDependencyMatrixTest, IndependentObjectsByKindThenTaskProgramsByName) {
  Graph g;
  TestObject task(PLCOBJ_TASK, L"T");
  // Nodes are made in an order unlike the expected one: TASKPRG_B has index 0 and FB_Z comes
  // before FB_A. An order that merely followed the indexes would fail.
  CPlcObject* t2 = g.Add(PLCOBJ_PROGRAM, L"TASKPRG_B");
  CPlcObject* p = g.Add(PLCOBJ_PROGRAM, L"PLAIN");
  CPlcObject* t1 = g.Add(PLCOBJ_PROGRAM, L"TASKPRG_A");
  CPlcObject* fb2 = g.Add(PLCOBJ_FB, L"FB_Z");
  CPlcObject* fb1 = g.Add(PLCOBJ_FB, L"FB_A");
  CPlcObject* f = g.Add(PLCOBJ_FUNCTION, L"FUN");
  // Being owned by a task object is what sets these two programs apart from PLAIN, which has no
  // owner and comes before them.
  t1->SetOwner(&task);
  t2->SetOwner(&task);
  // A task program with a dependency still comes after everything else.
  for (CPlcObject* o : {t2, p, t1, fb2, fb1, f}) g.Depend(o, {});
  g.Depend(t1, {f});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  CPlcObjList order(true, false, nullptr);
  EXPECT_TRUE(matrix.ComputeOrder(order));
  EXPECT_EQ(Names(order),
            (std::vector<std::wstring>{L"FUN", L"FB_A", L"FB_Z", L"PLAIN", L"TASKPRG_A", L"TASKPRG_B"}));
}

TEST(PlcDependencyMatrixTest, ComputeOrderAppendsAndNeedsAReferenceList) {
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"A");
  g.Depend(a, {});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  TestObject earlier(PLCOBJ_FUNCTION, L"LIBFUN");
  CPlcObjList order(true, false, nullptr);
  // An entry already in the list stays in front, so orders can be collected in one list.
  order.AddTail(&earlier);
  EXPECT_TRUE(matrix.ComputeOrder(order));
  EXPECT_EQ(Names(order), (std::vector<std::wstring>{L"LIBFUN", L"A"}));

  // With false as first argument the list would own its entries, but the objects belong to the
  // graph. ComputeOrder refuses with one program error and leaves the list empty.
  CPlcObjList owning(false, false, nullptr);
  ProgramErrorCapture capture;
  EXPECT_FALSE(matrix.ComputeOrder(owning));
  EXPECT_EQ(capture.Count(), 1u);
  EXPECT_TRUE(owning.IsEmpty());
}

TEST(PlcDependencyMatrixTest, DependencyWithoutNodeIsAnInternalError) {
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"A");
  TestObject stray(PLCOBJ_FUNCTION, L"STRAY");
  // STRAY is named as a dependency but never gets a node, so it has no column in the matrix and
  // Build fails.
  g.Depend(a, {&stray});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ProgramErrorCapture capture;
  EXPECT_FALSE(matrix.Build());
  EXPECT_EQ(capture.Count(), 1u);
}

TEST(PlcDependencyMatrixTest, NodeIndexOutOfRangeIsAnInternalError) {
  // After a reset the counter goes on, so a refilled map has indexes beyond its size.
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"A");
  CPlcObject* b = g.Add(PLCOBJ_FUNCTION, L"B");
  g.Depend(a, {});
  // A had index 0. After the reset A gets 1 and B gets 2, while a matrix of two nodes has room for
  // 0 and 1 only.
  g.Map().Reset();
  g.Depend(a, {b});
  g.Depend(b, {});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ProgramErrorCapture capture;
  EXPECT_FALSE(matrix.Build());
  EXPECT_GE(capture.Count(), 1u);
}

TEST(PlcDependencyMatrixTest, ProgramDependenciesGoIntoTheBuildSet) {
  Graph g;
  CPlcObject* prg = g.Add(PLCOBJ_PROGRAM, L"MAIN");
  CPlcObject* fb = g.Add(PLCOBJ_FB, L"FB1");
  CPlcObject* f = g.Add(PLCOBJ_FUNCTION, L"F1");
  CPlcObject* other = g.Add(PLCOBJ_PROGRAM, L"OTHER");
  g.Depend(prg, {fb});
  g.Depend(fb, {f});
  g.Depend(f, {});
  CPlcDependencyMatrix matrix(g.Map(), nullptr, L"");
  ASSERT_TRUE(matrix.Build());
  CPlcModuleBuildSet set;
  // Takes the closed row of the program, so F1 is included although MAIN names only FB1 directly.
  // OTHER has no node: the call returns false and the set gets no entry for it.
  EXPECT_TRUE(matrix.AddProgramDependencies(prg, set));
  EXPECT_FALSE(matrix.AddProgramDependencies(other, set));
  const CPlcObjList* deps = set.GetProgramDependencies(prg);
  ASSERT_NE(deps, nullptr);
  EXPECT_TRUE(deps->IsTmpList());
  // FB1 stands before F1, as their nodes were made. A computation order would put F1 first.
  EXPECT_EQ(Names(*deps), (std::vector<std::wstring>{L"FB1", L"F1"}));
  // The lookup by name ignores case and gives the very same list as the lookup by object.
  EXPECT_EQ(set.GetProgramDependencies(CPlcIdent(L"main")), deps);
  EXPECT_EQ(set.GetProgramDependencies(other), nullptr);
}

TEST(PlcDependencyMatrixTest, DumpTexts) {
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"ALPHA");
  CPlcObject* b = g.Add(PLCOBJ_FB, L"B");
  CPlcObject* r = g.Add(PLCOBJ_PROGRAM, L"REC");
  g.Depend(a, {b});
  g.Depend(b, {});
  g.Depend(r, {r});
  DepsFile deps;
  CPlcDependencyMatrix matrix(g.Map(), deps.File(), L"POUS");
  // Build writes the direct and the full matrix, ComputeOrder the order and the recursive
  // elements. Both matrices look alike here because no dependency leads on to another object.
  ASSERT_TRUE(matrix.Build());
  CPlcObjList order(true, false, nullptr);
  EXPECT_FALSE(matrix.ComputeOrder(order));
  const std::wstring expected =
      L"***** DIRECT DEPENDENCIES MATRIX POUS *****\n\n"
      L"              012\n"
      L"     0 ALPHA |.#.\n"
      L"     1 B     |...\n"
      L"     2 REC   |..#\n"
      L"\n\n"
      L"***** FULL DEPENDENCIES MATRIX POUS *****\n\n"
      L"              012\n"
      L"     0 ALPHA |.#.\n"
      L"     1 B     |...\n"
      L"     2 REC   |..#\n"
      L"\n\n"
      L"***** COMPUTATION ORDER *****\n\n"
      L"  FUNCTION BLOCK - B\n"
      L"        FUNCTION - ALPHA\n"
      L"         PROGRAM - REC\n"
      L"\n\n***** RECURSIVE ELEMENTS *****\n\n"
      L"         PROGRAM - REC\n";
  EXPECT_EQ(deps.Text(), expected);
}

TEST(PlcDependencyMatrixTest, DumpWithoutRecursionEndsWithNone) {
  Graph g;
  CPlcObject* a = g.Add(PLCOBJ_FUNCTION, L"A");
  g.Depend(a, {});
  DepsFile deps;
  CPlcDependencyMatrix matrix(g.Map(), deps.File(), L"X");
  ASSERT_TRUE(matrix.Build());
  CPlcObjList order(true, false, nullptr);
  EXPECT_TRUE(matrix.ComputeOrder(order));
  const std::wstring text = deps.Text();
  const std::wstring tail = L"***** RECURSIVE ELEMENTS *****\n\nNone\n\n";
  // Without this guard a shorter text would make the unsigned subtraction below wrap around and
  // substr throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(PlcDependencyMatrixTest, TwelveNodesPrintTwoHeaderLines) {
  Graph g;
  std::vector<CPlcObject*> objects;
  for (int i = 0; i < 12; ++i) {
    CString name;
    name.Format(L"O%d", i);
    objects.push_back(g.Add(PLCOBJ_FUNCTION, name.GetString()));
  }
  for (CPlcObject* o : objects) g.Depend(o, {});
  DepsFile deps;
  CPlcDependencyMatrix matrix(g.Map(), deps.File(), L"");
  // Must cope with a matrix that has no rows. The checks below search within the text, so what
  // this call writes does not disturb them.
  matrix.DumpMatrix(L"T");  // before Build: no rows yet
  ASSERT_TRUE(matrix.Build());
  // Column numbers are printed downwards, one line per digit: the tens line is blank above columns
  // 0 to 9 and shows 1 above 10 and 11. The 12 blanks are 6 for the index, 1 blank, 3 for the
  // name, 1 blank and 1 for the bar.
  const std::wstring text = deps.Text();
  // Name width 3, so 12 leading blanks.
  const std::wstring header = L"***** DIRECT DEPENDENCIES MATRIX  *****\n\n"
                              L"            " L"          11\n"
                              L"            " L"012345678901\n"
                              L"     0 O0  |............\n";
  EXPECT_NE(text.find(header), std::wstring::npos) << std::string(text.begin(), text.end());
  EXPECT_NE(text.find(L"    11 O11 |............\n"), std::wstring::npos);
}

// Rows span several 64-bit words; a name padded by characters, not bytes.
TEST(PlcDependencyMatrixTest, WideRowsAndNamesBeyondAscii) {
  Graph g;
  std::vector<CPlcObject*> objects;
  objects.push_back(g.Add(PLCOBJ_FUNCTION, L"Z\u00C4HLER"));
  for (int i = 1; i < 130; ++i) {
    CString name;
    name.Format(L"N%d", i);
    objects.push_back(g.Add(PLCOBJ_FUNCTION, name.GetString()));
  }
  // With 64-bit words, 63 is the last bit of the first word, 64 the first bit of the second, and
  // 129 lies in the third. The dependencies may lack nodes at this point; they need them by the
  // time of Build.
  g.Depend(objects[0], {objects[63], objects[64], objects[129]});
  for (std::size_t i = 1; i < objects.size(); ++i) g.Depend(objects[i], {});
  DepsFile deps;
  CPlcDependencyMatrix matrix(g.Map(), deps.File(), L"W");
  ASSERT_TRUE(matrix.Build());
  const std::wstring text = deps.Text();
  std::wstring cells(130, L'.');
  cells[63] = cells[64] = cells[129] = L'#';
  // The umlaut is one character but two bytes in UTF-8. The name width is 6 characters, so N129
  // below gets two blanks of padding; counting bytes would shift the bar.
  EXPECT_NE(text.find(L"     0 Z\u00C4HLER |" + cells + L"\n"), std::wstring::npos);
  EXPECT_NE(text.find(L"   129 N129   |" + std::wstring(130, L'.') + L"\n"), std::wstring::npos);
  // The hundreds line: 15 blanks for index, name and bar, 100 for the columns without a hundreds
  // digit, then 30 ones for columns 100 to 129.
  EXPECT_NE(text.find(L"\n" + std::wstring(15, L' ') + std::wstring(100, L' ') + L"111111111111111111111111111111\n"),
            std::wstring::npos);
}

TEST(PlcModuleBuildSetTest, AddProgramDependencyKeepsTheFirstNameOwner) {
  // P and p are the same identifier but two objects. Each keeps its own list when looked up by
  // object, while the name stays with the program entered first.
  TestObject p1(PLCOBJ_PROGRAM, L"P");
  TestObject p2(PLCOBJ_PROGRAM, L"p");
  TestObject f(PLCOBJ_FUNCTION, L"F");
  TestObject g(PLCOBJ_FUNCTION, L"G");
  CPlcModuleBuildSet set;
  EXPECT_FALSE(set.IsReady());
  set.AddProgramDependency(&p1, &f);
  set.AddProgramDependency(&p1, &g);
  set.AddProgramDependency(&p2, &g);
  EXPECT_EQ(Names(*set.GetProgramDependencies(&p1)), (std::vector<std::wstring>{L"F", L"G"}));
  EXPECT_EQ(Names(*set.GetProgramDependencies(&p2)), (std::vector<std::wstring>{L"G"}));
  EXPECT_EQ(set.GetProgramDependencies(CPlcIdent(L"P")), set.GetProgramDependencies(&p1));
}

TEST(PlcModuleBuildSetTest, MergeOrdersAndKeepsOwnDependencies) {
  TestObject a(PLCOBJ_FUNCTION, L"A");
  TestObject b(PLCOBJ_FUNCTION, L"B");
  TestObject x(PLCOBJ_FUNCTION, L"X");
  TestObject y(PLCOBJ_FUNCTION, L"Y");
  TestObject s(PLCOBJ_STRUCT, L"S");
  TestObject t(PLCOBJ_STRUCT, L"T");
  TestObject prg(PLCOBJ_PROGRAM, L"PRG");
  TestObject lib(PLCOBJ_PROGRAM, L"LIBPRG");

  // Builds one of two sets that share the program PRG but give it different dependencies. LIBPRG
  // exists in the other set alone.
  auto make = [&](bool mine) {
    CPlcModuleBuildSet set;
    set.AccessPOUBuildOrder().AddTail(mine ? &a : &x);
    set.AccessPOUBuildOrder().AddTail(mine ? &b : &y);
    set.AccessDataAllocationOrder().AddTail(mine ? &s : &t);
    set.AddProgramDependency(&prg, mine ? &a : &x);
    if (!mine) set.AddProgramDependency(&lib, &y);
    return set;
  };
  CPlcModuleBuildSet other = make(false);
  other.SetReady(true);

  CPlcModuleBuildSet appended = make(true);
  // True appends the other set's orders, false puts them in front. For PRG, known to both, the own
  // list A wins over X, and LIBPRG is taken over. The ready flag is not merged: the other set is
  // ready, the result is not.
  appended.Merge(other, true);
  EXPECT_EQ(Names(appended.GetBuildOrder()), (std::vector<std::wstring>{L"A", L"B", L"X", L"Y"}));
  EXPECT_EQ(Names(appended.GetAllocationOrder()), (std::vector<std::wstring>{L"S", L"T"}));
  EXPECT_EQ(Names(*appended.GetProgramDependencies(&prg)), (std::vector<std::wstring>{L"A"}));
  EXPECT_EQ(Names(*appended.GetProgramDependencies(CPlcIdent(L"LIBPRG"))), (std::vector<std::wstring>{L"Y"}));
  EXPECT_FALSE(appended.IsReady());

  CPlcModuleBuildSet prepended = make(true);
  prepended.Merge(other, false);
  EXPECT_EQ(Names(prepended.GetBuildOrder()), (std::vector<std::wstring>{L"X", L"Y", L"A", L"B"}));
  EXPECT_EQ(Names(prepended.GetAllocationOrder()), (std::vector<std::wstring>{L"T", L"S"}));
  // The other set is unchanged.
  EXPECT_EQ(Names(other.GetBuildOrder()), (std::vector<std::wstring>{L"X", L"Y"}));
}

TEST(PlcModuleBuildSetTest, CopiesAreReferenceViews) {
  TestObject a(PLCOBJ_FUNCTION, L"A");
  TestObject prg(PLCOBJ_PROGRAM, L"PRG");
  CPlcModuleBuildSet set;
  set.AccessPOUBuildOrder().AddTail(&a);
  set.AddProgramDependency(&prg, &a);
  set.SetReady(true);
  // The copied lists are reference lists to the same objects, so neither copying nor moving
  // duplicates A.
  CPlcModuleBuildSet copy(set);
  EXPECT_TRUE(copy.IsReady());
  EXPECT_TRUE(copy.GetBuildOrder().IsTmpList());
  EXPECT_EQ(copy.GetBuildOrder().GetHead(), &a);
  EXPECT_EQ(copy.GetProgramDependencies(&prg)->GetHead(), &a);
  CPlcModuleBuildSet moved(std::move(copy));
  EXPECT_EQ(moved.GetBuildOrder().GetHead(), &a);
  // Membership in reference lists does not make any of them the object's parent.
  EXPECT_EQ(a.GetParentList(), nullptr);
}

}  // namespace
