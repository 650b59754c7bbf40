/*
 * Collects which PLC objects depend on which and turns that into a processing order. Nodes gather
 * direct dependencies without duplicates, and the map owns the nodes and numbers them as they are
 * inserted. The matrix uses those numbers as rows and columns: Build sets the direct bits and then
 * closes them transitively in place. ComputeOrder and AddProgramDependencies read the closed rows,
 * so Build must have succeeded before either is called. The matrix refers to the map and its nodes
 * without copying them, so the map must outlive it and stay unchanged meanwhile.
 */
#include "build/PlcDependency.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <new>
#include <vector>

#include "build/PlcModuleBuildSet.h"
#include "platform/ProgramError.h"
#include "platform/StdioFile.h"

namespace {
const char* const kSource = "PlcModulePreprocessor";
}

// ---- nodes ------------------------------------------------------------------------------

CPlcDependencyNode::CPlcDependencyNode(const CPlcObject* object)
    : m_pObject(object), m_index(-1), m_bCompacted(false) {}

void CPlcDependencyNode::AddDependency(CPlcObject* dependency) {
  // Compact has emptied the lookup set, so duplicates could no longer be recognised reliably.
  if (m_bCompacted) {
    ProgramError(kSource, 4890);
    return;
  }
  if (m_nDependencies < kListedOnly) {
    for (const CPlcObject* known : m_dependencies)
      if (known == dependency) return;
  } else {
    // Runs once, when the list already holds 16 entries and another object is offered: the set
    // takes those 16 first, then decides on the new one. From then on list and set grow together.
    if (m_lookup.empty()) m_lookup.insert(m_dependencies.begin(), m_dependencies.end());
    if (!m_lookup.insert(dependency).second) return;
  }
  m_dependencies.push_front(dependency);
  ++m_nDependencies;
}

void CPlcDependencyNode::Compact() {
  m_lookup.clear();
  m_bCompacted = true;
}

// ---- map --------------------------------------------------------------------------------

CPlcDependencyMap::CPlcDependencyMap(const CPlcDependencyMap& other) { CopyFrom(other); }

CPlcDependencyMap& CPlcDependencyMap::operator=(const CPlcDependencyMap& other) {
  // Without this test Reset would delete the very nodes that are to be copied.
  if (this == &other) return *this;
  Reset();
  CopyFrom(other);
  return *this;
}

CPlcDependencyMap::~CPlcDependencyMap() { Reset(); }

// Expects an empty map: emplace keeps an existing entry, so a fresh copy for the same object would
// be lost. The copied nodes keep their indices, and the counter comes along so that later inserts
// continue the same numbering.
void CPlcDependencyMap::CopyFrom(const CPlcDependencyMap& other) {
  for (const auto& [object, node] : other.m_nodes) m_nodes.emplace(object, new CPlcDependencyNode(*node));
  m_counter = other.m_counter;
}

bool CPlcDependencyMap::Insert(CPlcDependencyNode* node) {
  if (node == nullptr) return false;
  // One descent of the tree finds the object or files the node.
  if (!m_nodes.try_emplace(node->GetPlcObject(), node).second) return false;
  // Only an accepted node uses up a number, so a map that was never reset holds exactly the
  // indices 0 to count - 1, which Build and ComputeOrder rely on.
  node->SetIndex(m_counter++);
  return true;
}

void CPlcDependencyMap::Reset() {
  for (auto& entry : m_nodes) delete entry.second;
  m_nodes.clear();
}

CPlcDependencyNode* CPlcDependencyMap::Find(const CPlcObject* object) const {
  const auto found = m_nodes.find(object);
  return found != m_nodes.end() ? found->second : nullptr;
}

// ---- matrix -----------------------------------------------------------------------------

CPlcDependencyMatrix::CPlcDependencyMatrix(const CPlcDependencyMap& map, CStdioFile* depsFile, const wchar_t* title)
    : m_map(map), m_n(0), m_nWords(0), m_pDepsFile(depsFile), m_title(title) {}

CPlcDependencyMatrix::~CPlcDependencyMatrix() = default;

bool CPlcDependencyMatrix::IsSet(int row, int column) const {
  if (row < 0 || column < 0 || row >= m_n || column >= m_n) return false;
  return Cell(Row(row), column);
}

bool CPlcDependencyMatrix::Build() {
  m_n = m_map.GetCount();
  // Rounds up to whole words: 64 objects need one word per row, 65 need two.
  m_nWords = (static_cast<std::size_t>(m_n) + 63) / 64;
  m_byIndex.clear();
  try {
    m_matrix.assign(m_nWords * static_cast<std::size_t>(m_n), 0);
  } catch (const std::bad_alloc&) {
    m_matrix.clear();
    // With a size of zero the loops over rows do nothing and IsSet answers false, so nobody reads
    // the empty storage.
    m_n = 0;
    m_nWords = 0;
    ProgramError(kSource, 4935);
    return false;
  }
  for (const auto& entry : m_map.GetNodes()) m_byIndex[entry.second->GetIndex()] = entry.second;

  for (const auto& entry : m_map.GetNodes()) {
    const CPlcDependencyNode* node = entry.second;
    if (!node->HasDependencies()) continue;
    const int row = node->GetIndex();
    // The index comes from the insertion counter, which Reset does not rewind, so it can exceed
    // the present number of nodes.
    if (row < 0 || row >= m_n) {
      ProgramError(kSource, 4951);
      return false;
    }
    for (const CPlcObject* dependency : node->GetDependencies()) {
      const CPlcDependencyNode* target = m_map.Find(dependency);
      // Every dependency must have a node of its own in the map, otherwise there is no column for
      // it.
      if (target == nullptr) {
        ProgramError(kSource, 4958);
        return false;
      }
      const int column = target->GetIndex();
      if (column < 0 || column >= m_n) {
        ProgramError(kSource, 4963);
        return false;
      }
      SetCell(Row(row), column);
    }
  }

  // The direct matrix has to be written now, because the closure overwrites the same rows.
  if (m_pDepsFile != nullptr) {
    CString title;
    title.Format(L"DIRECT DEPENDENCIES MATRIX %s", m_title.GetString());
    DumpMatrix(title);
  }
  CloseTransitively();
  if (m_pDepsFile != nullptr) {
    CString title;
    title.Format(L"FULL DEPENDENCIES MATRIX %s", m_title.GetString());
    DumpMatrix(title);
  }
  return true;
}

void CPlcDependencyMatrix::CloseTransitively() {
  // matrix[i][j] becomes 1 exactly when j is reachable from i through one or
  // more dependencies. The strongly connected components are found with an
  // iterative Tarjan walk (no recursion, so deep chains cannot exhaust the
  // stack); a component is completed only after every component it reaches,
  // so its row is the union of its direct dependencies outside itself and of
  // their rows, already closed. Each row is thus written once from closed
  // rows: quadratic in the number of objects even for long chains, where
  // merging unclosed rows again and again would be cubic.
  const int n = m_n;
  if (n <= 0) return;
  // The direct dependencies are copied out first, since the rows are rewritten during the walk.
  // Those of node i are adj[adjStart[i]] up to, but not including, adj[adjStart[i + 1]].
  std::vector<int> adjStart(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> adj;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t* row = Row(i);
    for (std::size_t w = 0; w < m_nWords; ++w)
      for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1)
        adj.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
    adjStart[static_cast<std::size_t>(i) + 1] = static_cast<int>(adj.size());
  }

  std::vector<int> order(static_cast<std::size_t>(n), -1);  // Tarjan visit index
  // The smallest visit index known to be reachable within the open component; a node where it
  // still equals its own visit index is the root of a component.
  std::vector<int> low(static_cast<std::size_t>(n), 0);
  std::vector<int> component(static_cast<std::size_t>(n), -1);
  std::vector<unsigned char> onStack(static_cast<std::size_t>(n), 0);
  std::vector<int> stack;
  std::vector<int> members;
  std::vector<int> successors;
  struct Frame {
    int node;
    int next;  // position in adj of the next dependency to visit
  };
  std::vector<Frame> calls;
  int visited = 0;
  int components = 0;

  // Pops one finished component and writes its rows. Example: with A to B, B to C, C to A and C to
  // D, D closes first with an empty row; then A, B and C close together and all get the row A, B,
  // C, D.
  const auto closeComponent = [&](int root) {
    members.clear();
    int member = -1;
    do {
      member = stack.back();
      stack.pop_back();
      onStack[static_cast<std::size_t>(member)] = 0;
      component[static_cast<std::size_t>(member)] = components;
      members.push_back(member);
    } while (member != root);
    bool cyclic = members.size() > 1;
    successors.clear();
    for (const int m : members)
      for (int k = adjStart[static_cast<std::size_t>(m)]; k < adjStart[static_cast<std::size_t>(m) + 1]; ++k) {
        // A target with another component number is already closed, because the walk finishes
        // whatever a component reaches before the component itself.
        const int target = adj[static_cast<std::size_t>(k)];
        if (component[static_cast<std::size_t>(target)] == components)
          cyclic = true;
        else
          successors.push_back(target);
      }
    // Nearest components first: their closed rows cover most of the rest.
    std::sort(successors.begin(), successors.end(), [&](int a, int b) {
      // Components are numbered as they finish, so a higher number means it was closed later and
      // may itself reach the lower ones.
      return component[static_cast<std::size_t>(a)] > component[static_cast<std::size_t>(b)];
    });
    std::uint64_t* row = Row(members.front());
    // The direct bits must go first: the loop below skips targets that are already set and would
    // otherwise never merge their rows.
    std::fill(row, row + m_nWords, 0);
    for (const int target : successors) {
      // A target already set came with a closed row that holds its own.
      if (Cell(row, target)) continue;
      SetCell(row, target);
      const std::uint64_t* source = Row(target);
      for (std::size_t w = 0; w < m_nWords; ++w) row[w] |= source[w];
    }
    // Targets inside the component were left out of the successors, so its own bits are added
    // here. A single object that depends on itself counts as cyclic too; the resulting diagonal
    // bit is what ComputeOrder tests.
    if (cyclic)
      for (const int m : members) SetCell(row, m);
    // Members of one component reach exactly the same objects, so one computed row serves them
    // all.
    for (std::size_t k = 1; k < members.size(); ++k) std::copy(row, row + m_nWords, Row(members[k]));
    ++components;
  };

  for (int start = 0; start < n; ++start) {
    if (order[static_cast<std::size_t>(start)] >= 0) continue;
    order[static_cast<std::size_t>(start)] = low[static_cast<std::size_t>(start)] = visited++;
    stack.push_back(start);
    onStack[static_cast<std::size_t>(start)] = 1;
    calls.push_back({start, adjStart[static_cast<std::size_t>(start)]});
    while (!calls.empty()) {
      const int node = calls.back().node;
      const std::size_t at = static_cast<std::size_t>(node);
      if (calls.back().next < adjStart[at + 1]) {
        // The position is advanced before a new frame is pushed, so the node resumes at its next
        // dependency when that frame is done.
        const int target = adj[static_cast<std::size_t>(calls.back().next++)];
        const std::size_t t = static_cast<std::size_t>(target);
        if (order[t] < 0) {
          order[t] = low[t] = visited++;
          stack.push_back(target);
          onStack[t] = 1;
          calls.push_back({target, adjStart[t]});
        } else if (onStack[t] != 0) {
          low[at] = std::min(low[at], order[t]);
        }
        continue;
      }
      if (low[at] == order[at]) closeComponent(node);
      calls.pop_back();
      if (!calls.empty()) {
        const std::size_t parent = static_cast<std::size_t>(calls.back().node);
        // Does what the return from a recursive call would do: the parent learns how far back its
        // child could reach.
        low[parent] = std::min(low[parent], low[at]);
      }
    }
  }
}

namespace {

struct OrderEntry {
  int count;
  CPlcObject* object;
};

bool IsTaskBound(const CPlcObject* object) {
  return object->IsProgram() && object->GetOwner() != nullptr && object->GetOwner()->IsTask();
}

// Dependencies before their users; programs that tasks run come last, by name.
bool ComesFirst(const OrderEntry& a, const OrderEntry& b) {
  const bool aTask = IsTaskBound(a.object);
  const bool bTask = IsTaskBound(b.object);
  const unsigned aKind = static_cast<unsigned>(a.object->GetObjectType());
  const unsigned bKind = static_cast<unsigned>(b.object->GetObjectType());
  if (!aTask && !bTask) {
    // The count is the number of objects reached. Without recursion a user reaches all its
    // dependency reaches plus the dependency itself, so it counts more: for A to B to C the counts
    // are C 0, B 1, A 2. With recursion counts can tie, but then ComputeOrder returns false.
    if (a.count != b.count) return a.count < b.count;
    if (aKind != bKind) return aKind > bKind;
    return a.object->GetName() < b.object->GetName();
  }
  // At least one of the two is a program bound to a task here, so among different kinds the one
  // that is not a program goes first.
  if (aKind != bKind) return !a.object->IsProgram();
  if (aTask != bTask) return !aTask;
  return a.object->GetName() < b.object->GetName();
}

}  // namespace

// The list is filled even when recursion is found; the false result then means the order cannot be
// relied on. On an internal error nothing has been appended.
bool CPlcDependencyMatrix::ComputeOrder(CPlcObjList& out) {
  if (!out.IsTmpList()) {
    ProgramError(kSource, 5012);
    return false;
  }
  m_recursive.clear();
  std::vector<OrderEntry> entries;
  entries.reserve(static_cast<std::size_t>(m_n));
  for (int i = 0; i < m_n; ++i) {
    const auto found = m_byIndex.find(i);
    if (found == m_byIndex.end()) {
      ProgramError(kSource, 5021);
      return false;
    }
    const std::uint64_t* row = Row(i);
    int count = 0;
    for (std::size_t w = 0; w < m_nWords; ++w) count += std::popcount(row[w]);
    CPlcObject* object = const_cast<CPlcObject*>(found->second->GetPlcObject());
    // A set diagonal bit means that the object reaches itself, directly or through others.
    if (Cell(row, i)) m_recursive.push_back(object);
    entries.push_back({count, object});
  }
  std::stable_sort(entries.begin(), entries.end(), ComesFirst);
  for (const OrderEntry& entry : entries) out.AddTail(entry.object);
  if (m_pDepsFile != nullptr) DumpOrder(out);
  return m_recursive.empty();
}

// Returns false without an error report when the program has no node in the map. A recursive
// program is recorded as its own dependency as well, since its diagonal bit is set.
bool CPlcDependencyMatrix::AddProgramDependencies(const CPlcObject* program, CPlcModuleBuildSet& buildSet) {
  const CPlcDependencyNode* node = m_map.Find(program);
  if (node == nullptr) return false;
  const int row = node->GetIndex();
  if (row < 0 || row >= m_n) return false;
  for (int c = 0; c < m_n; ++c) {
    if (!Cell(Row(row), c)) continue;
    const auto found = m_byIndex.find(c);
    if (found == m_byIndex.end()) {
      ProgramError(kSource, 5061);
      return false;
    }
    buildSet.AddProgramDependency(const_cast<CPlcObject*>(program),
                                  const_cast<CPlcObject*>(found->second->GetPlcObject()));
  }
  return true;
}

void CPlcDependencyMatrix::DumpOrder(const CPlcObjList& order) {
  if (m_pDepsFile == nullptr) return;
  CString line;
  CString kind;
  m_pDepsFile->WriteString(L"***** COMPUTATION ORDER *****\n\n");
  for (const CPlcObject* object : order) {
    line.Format(L"%16s - %s\n", object->TypeName(kind).GetString(), object->GetName().GetString());
    m_pDepsFile->WriteString(line);
  }
  m_pDepsFile->WriteString(L"\n\n***** RECURSIVE ELEMENTS *****\n\n");
  for (const CPlcObject* object : m_recursive) {
    line.Format(L"%16s - %s\n", object->TypeName(kind).GetString(), object->GetName().GetString());
    m_pDepsFile->WriteString(line);
  }
  if (m_recursive.empty()) m_pDepsFile->WriteString(L"None\n\n");
}

void CPlcDependencyMatrix::DumpMatrix(const wchar_t* title) {
  if (m_pDepsFile == nullptr) return;
  int width = 0;
  for (const auto& entry : m_map.GetNodes()) {
    const CPlcObject* object = entry.second->GetPlcObject();
    if (object != nullptr) width = std::max(width, object->GetName().GetLength());
  }
  CString heading;
  heading.Format(L"***** %s *****\n\n", title != nullptr ? title : L"");
  m_pDepsFile->WriteString(heading);

  // The lines are n cells wide, so they are built as UTF-8 bytes in one
  // reused buffer and written without a wide copy.
  const std::size_t n = static_cast<std::size_t>(m_n);
  // Matches the row prefix below: six places for the number, a space, the padded name and the two
  // characters of the separator.
  const std::size_t lead = static_cast<std::size_t>(width) + 9;
  std::string line;
  line.reserve(std::max(lead, std::size_t{16}) + 4 * static_cast<std::size_t>(width) + n + 8);
  long long power = 100000;
  for (int d = 5; d >= 0; --d, power /= 10) {
    if (m_n < power) continue;
    line.assign(lead, ' ');
    for (int c = 0; c < m_n; ++c) {
      if (d == 0)
        line.push_back(static_cast<char>('0' + c % 10));
      else if (c >= power)
        line.push_back(static_cast<char>('0' + (c / power) % 10));
      else
        line.push_back(' ');
    }
    line.push_back('\n');
    m_pDepsFile->WriteUtf8(line.data(), line.size());
  }

  for (int r = 0; r < m_n; ++r) {
    // The row number right-aligned in six places after a sign place.
    char number[24];
    const int digits = std::snprintf(number, sizeof number, "%d", r);
    line.assign(static_cast<std::size_t>(std::max(6 - digits, 1)), ' ');
    line.append(number, static_cast<std::size_t>(digits));
    line.push_back(' ');
    int nameLength = 0;
    const auto found = m_byIndex.find(r);
    if (found != m_byIndex.end() && found->second->GetPlcObject() != nullptr) {
      const CPlcIdent& name = found->second->GetPlcObject()->GetName();
      nameLength = name.GetLength();
      line += WideToUtf8(name.GetString(), static_cast<std::size_t>(nameLength));
    }
    // Padding counts wide characters, not UTF-8 bytes, so names with multi-byte characters still
    // line up.
    if (nameLength < width) line.append(static_cast<std::size_t>(width - nameLength), ' ');
    line.append(" |");
    // Taken from the real byte length, since the name may occupy more bytes than characters. Set
    // bits stay below n because Build checks each column, so every mark lands on one of the dots.
    const std::size_t cells = line.size();
    line.append(n, '.');
    const std::uint64_t* row = Row(r);
    for (std::size_t w = 0; w < m_nWords; ++w)
      for (std::uint64_t bits = row[w]; bits != 0; bits &= bits - 1)
        line[cells + w * 64 + static_cast<std::size_t>(std::countr_zero(bits))] = '#';
    line.push_back('\n');
    m_pDepsFile->WriteUtf8(line.data(), line.size());
  }
  m_pDepsFile->WriteString(L"\n\n");
}
