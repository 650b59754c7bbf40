#include "exchange/PlcOpenBlockDependencyInfo.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

CPlcOpenBlockDependencyInfo::CPlcOpenBlockDependencyInfo(const CXMLElement& pou)
    : CDependencyInfo(CPlcIdent(pou.getAttribute(L"name"))), m_element(pou) {}

void CPlcOpenBlockDependencyInfo::CollectDependencies() {
  for (const CXMLElement& block : m_element.selectNodes(L"plcopen:body/plcopen:LD/plcopen:block"))
    m_direct.insert(CPlcIdent(block.getAttribute(L"typeName")));
}

namespace {

// Order key of a record: name, then document position.
using Key = std::pair<CPlcIdent, std::size_t>;

// The strongly connected components of the call graph (Tarjan's algorithm
// with an explicit stack): component[i] for every record, and the count.
std::size_t FindComponents(const std::vector<std::vector<std::size_t>>& calls, std::vector<std::size_t>& component) {
  const std::size_t count = calls.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> index(count, kNone);
  std::vector<std::size_t> low(count, 0);
  std::vector<bool> onStack(count, false);
  std::vector<std::size_t> stack;
  component.assign(count, kNone);
  std::size_t nextIndex = 0;
  std::size_t components = 0;
  // A frame: the record and the position of the next call to follow.
  std::vector<std::pair<std::size_t, std::size_t>> frames;
  for (std::size_t start = 0; start < count; ++start) {
    if (index[start] != kNone) continue;
    frames.emplace_back(start, 0);
    index[start] = low[start] = nextIndex++;
    stack.push_back(start);
    onStack[start] = true;
    while (!frames.empty()) {
      auto& [node, next] = frames.back();
      if (next < calls[node].size()) {
        const std::size_t called = calls[node][next++];
        if (index[called] == kNone) {
          index[called] = low[called] = nextIndex++;
          stack.push_back(called);
          onStack[called] = true;
          frames.emplace_back(called, 0);
        } else if (onStack[called]) {
          low[node] = std::min(low[node], index[called]);
        }
        continue;
      }
      const std::size_t finished = node;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().first] = std::min(low[frames.back().first], low[finished]);
      if (low[finished] != index[finished]) continue;
      std::size_t member;
      do {
        member = stack.back();
        stack.pop_back();
        onStack[member] = false;
        component[member] = components;
      } while (member != finished);
      ++components;
    }
  }
  return components;
}

}  // namespace

void SortBlockDependencyOrder(std::vector<CPlcOpenBlockDependencyInfo>& records) {
  const std::size_t count = records.size();
  if (count < 2) return;

  // The record that stands for a name: the last one of that name.
  std::map<CPlcIdent, std::size_t> byName;
  for (std::size_t i = 0; i < count; ++i) byName[records[i].GetName()] = i;
  std::vector<std::vector<std::size_t>> calls(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const CPlcIdent& called : records[i].GetDirectDependencies()) {
      const auto found = byName.find(called);
      if (found != byName.end() && found->second != i) calls[i].push_back(found->second);  // else a library block
    }
  }

  // Blocks calling each other form one component, placed as a whole, its
  // members by name; the components go callee first, the smallest name
  // first among those free to go.
  std::vector<std::size_t> component;
  const std::size_t components = FindComponents(calls, component);
  std::vector<std::vector<std::size_t>> members(components);
  for (std::size_t i = 0; i < count; ++i) members[component[i]].push_back(i);
  std::vector<Key> firstKey(components);
  for (std::size_t c = 0; c < components; ++c) {
    std::sort(members[c].begin(), members[c].end(), [&](std::size_t a, std::size_t b) {
      return Key(records[a].GetName(), a) < Key(records[b].GetName(), b);
    });
    firstKey[c] = Key(records[members[c].front()].GetName(), members[c].front());
  }
  std::vector<std::size_t> pending(components, 0);
  std::vector<std::vector<std::size_t>> callers(components);
  {
    std::set<std::pair<std::size_t, std::size_t>> edges;  // (caller, callee) components, once each
    for (std::size_t i = 0; i < count; ++i) {
      for (const std::size_t j : calls[i]) {
        const std::size_t from = component[i];
        const std::size_t to = component[j];
        if (from == to || !edges.emplace(from, to).second) continue;
        ++pending[from];
        callers[to].push_back(from);
      }
    }
  }
  std::set<std::pair<Key, std::size_t>> ready;
  for (std::size_t c = 0; c < components; ++c)
    if (pending[c] == 0) ready.emplace(firstKey[c], c);

  std::vector<CPlcOpenBlockDependencyInfo> sorted;
  sorted.reserve(count);
  while (!ready.empty()) {
    const std::size_t c = ready.begin()->second;
    ready.erase(ready.begin());
    for (const std::size_t i : members[c]) sorted.push_back(std::move(records[i]));
    for (const std::size_t caller : callers[c])
      if (--pending[caller] == 0) ready.emplace(firstKey[caller], caller);
  }
  records = std::move(sorted);
}
