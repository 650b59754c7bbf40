// The execution order of a network: which box runs when, computed from its
// connection networks. The nets' order fields serve as marks while the
// network is analysed (0 reached, 1 visited backwards, -1 free) and hold the
// nets' levels afterwards.
//
// Every walk here is linear in the nets and their links and needs no
// recursion, so that a long chain of boxes neither takes quadratic time nor
// exhausts the stack.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fbd/PlcFBDNetwork.h"
#include "platform/ProgramError.h"

namespace {

const char* const kErrorSource = "PlcFBDObject";

bool IsExecutable(const CPlcFBDObject* object) {
  if (object == nullptr) return false;
  switch (object->kind) {
    case FBD_BLOCK:
    case FBD_FUNCTION:
    case FBD_OPERATOR:
    case FBD_METHOD:
    case FBD_JUMP:
    case FBD_RETURN:
      return true;
    default:
      return false;
  }
}

const CPlcFBDExeObject* AsBox(const CPlcFBDObject* object) {
  return IsExecutable(object) ? static_cast<const CPlcFBDExeObject*>(object) : nullptr;
}

template <typename T>
void AppendTo(CPlcFBDObjList<CPlcFBDObject>& target, const CPlcFBDObjList<T>& list) {
  for (T* object : list) target.AddTail(object);
}

// The first pin of the list named name that has a linked pin.
CPlcFBDPin* FirstLinked(const CPlcFBDPinList& pins, const wchar_t* name) {
  for (CPlcFBDPin* pin : pins)
    if (pin->id == name && pin->linkedPin != nullptr) return pin;
  return nullptr;
}

// The net's single source end names an ENO output (the end's own name or
// the pin it is linked to).
bool DrivenByEno(const CPlcFBDConnectionNetwork* net) {
  if (net->sources.GetCount() != 1) return false;
  const CPlcFBDPin* source = net->sources.GetHead();
  return source->id == L"ENO" || (source->linkedPin != nullptr && source->linkedPin->id == L"ENO");
}

}  // namespace

bool CompareFBDObjectOrder(const CPlcFBDObject* a, const CPlcFBDObject* b) {
  if (a->order != b->order) return a->order < b->order;
  if (a->y != b->y) return a->y < b->y;
  if (a->x != b->x) return a->x < b->x;
  return a->id.str() < b->id.str();
}

// ---------------------------------------------------------------------------
// walks

bool CPlcFBDNetwork::FollowNet(CPlcFBDConnectionNetwork* start) {
  if (start == nullptr) return true;
  // One frame per net entered: the nets it may go on to, in the order the
  // walk tries them, and how far it got. Whether a net is still free is
  // asked when the walk reaches it, as a recursive walk would.
  struct Frame {
    std::vector<CPlcFBDConnectionNetwork*> next;
    std::size_t at = 0;
  };
  auto enter = [](CPlcFBDConnectionNetwork* net) {
    net->order = 0;
    Frame frame;
    for (CPlcFBDConnectionNetwork* input : net->inputNets) frame.next.push_back(input);
    for (CPlcFBDConnectionNetwork* output : net->outputNets) frame.next.push_back(output);
    auto addPins = [&](const CPlcFBDPinList& pins) {
      for (const CPlcFBDPin* pin : pins)
        if (pin->connectionNetwork != nullptr && pin->connectionNetwork != net)
          frame.next.push_back(pin->connectionNetwork);
    };
    if (const CPlcFBDExeObject* source = AsBox(net->sourceObject)) addPins(source->outputPins);
    for (const CPlcFBDObject* sink : net->sinkObjects)
      if (const CPlcFBDExeObject* box = AsBox(sink)) addPins(box->inputPins);
    return frame;
  };
  std::vector<Frame> stack;
  stack.push_back(enter(start));
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.at == frame.next.size()) {
      stack.pop_back();
      continue;
    }
    CPlcFBDConnectionNetwork* next = frame.next[frame.at++];
    if (next->order == -1) stack.push_back(enter(next));
  }
  return true;
}

bool CPlcFBDNetwork::FindBackNet(CPlcFBDConnectionNetwork* net, CPlcFBDConnectionNetwork* target) {
  if (net == nullptr) return false;
  struct Frame {
    CPlcFBDConnectionNetwork* net;
    CPlcFBDObjList<CPlcFBDConnectionNetwork>::const_iterator at;
  };
  std::vector<Frame> stack;
  stack.push_back({net, net->inputNets.begin()});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.at == frame.net->inputNets.end()) {
      stack.pop_back();
      continue;
    }
    CPlcFBDConnectionNetwork* previous = *frame.at++;
    if (previous->order != -1) continue;
    previous->order = 1;
    if (previous == target) return true;
    stack.push_back({previous, previous->inputNets.begin()});
  }
  return false;
}

bool CPlcFBDNetwork::CalculateFeedbacks() {
  // A net is a feedback net exactly when it lies on a cycle of the input-net
  // relation (a net is never its own input net): when its strongly connected
  // component holds another net. The components are found in one pass
  // (Tarjan, without recursion) instead of one backward search per net,
  // which gives the same flags in linear time.
  std::vector<CPlcFBDConnectionNetwork*> nets;
  std::unordered_map<const CPlcFBDConnectionNetwork*, int> indexOf;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    net->feedback = false;
    indexOf.emplace(net, static_cast<int>(nets.size()));
    nets.push_back(net);
  }
  const int count = static_cast<int>(nets.size());
  std::vector<int> index(count, -1), low(count, 0), component(count, -1), componentSize;
  std::vector<bool> onStack(count, false);
  std::vector<int> tarjanStack;
  int nextIndex = 0;
  struct Frame {
    int net;
    CPlcFBDObjList<CPlcFBDConnectionNetwork>::const_iterator at;
  };
  for (int root = 0; root < count; ++root) {
    if (index[root] != -1) continue;
    std::vector<Frame> stack;
    auto open = [&](int v) {
      index[v] = low[v] = nextIndex++;
      tarjanStack.push_back(v);
      onStack[v] = true;
      stack.push_back({v, nets[v]->inputNets.begin()});
    };
    open(root);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const int v = frame.net;
      if (frame.at != nets[v]->inputNets.end()) {
        const auto found = indexOf.find(*frame.at++);
        if (found == indexOf.end()) continue;
        const int w = found->second;
        if (index[w] == -1)
          open(w);
        else if (onStack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      if (low[v] == index[v]) {
        const int id = static_cast<int>(componentSize.size());
        int size = 0;
        int w;
        do {
          w = tarjanStack.back();
          tarjanStack.pop_back();
          onStack[w] = false;
          component[w] = id;
          ++size;
        } while (w != v);
        componentSize.push_back(size);
      }
      stack.pop_back();
      if (!stack.empty()) low[stack.back().net] = std::min(low[stack.back().net], low[v]);
    }
  }
  for (int i = 0; i < count; ++i) {
    nets[i]->order = -1;
    if (!DrivenByEno(nets[i])) nets[i]->feedback = componentSize[component[i]] > 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// the order

bool CPlcFBDNetwork::LinkNets() {
  int position = 0;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    net->id.Format(L"%d", position++);
    if (!net->ok) {
      errorObject = net;
      net->errorKind = 3;
      return false;
    }
    if (net->sources.GetCount() != 1) {
      ProgramError(kErrorSource, __LINE__, L"connection network without exactly one source");
      return false;
    }
    CPlcFBDPin* source = net->sources.GetHead();
    source->connectionNetwork = net;
    if (source->linkedPin != nullptr) source->linkedPin->connectionNetwork = net;
    net->sourceObject = FindFBDObject(source);
    if (net->sourceObject == nullptr) {
      errorObject = net;
      net->errorKind = 3;
      return false;
    }
    for (CPlcFBDPin* sink : net->sinks) {
      sink->connectionNetwork = net;
      if (sink->linkedPin != nullptr) sink->linkedPin->connectionNetwork = net;
      CPlcFBDObject* object = FindFBDObject(sink);
      if (object == nullptr) {
        errorObject = net;
        net->errorKind = 3;
        return false;
      }
      net->sinkObjects.AddTail(object);
    }
  }

  return true;
}

bool CPlcFBDNetwork::ExecutionOrder() {
  errorObject = nullptr;
  if (!ok) {
    errorObject = this;
    errorKind = 1;
    return false;
  }
  if (!CheckObjectsConnections()) return false;
  if (connectionNetworks.IsEmpty()) return true;

  AppendTo(executionList, operators);
  AppendTo(executionList, blocks);
  AppendTo(executionList, functions);
  AppendTo(executionList, variables);
  AppendTo(executionList, expressions);
  AppendTo(executionList, constants);
  AppendTo(executionList, methods);
  for (CPlcFBDObject* object : executionList) object->order = -1;

  // Every net's driver and the objects it feeds.
  bool linked = true;
  WithIndexedLookups([&] { linked = LinkNets(); });
  if (!linked) return false;

  // Dependencies: a net feeding an object depends on nothing; the nets that
  // object drives depend on it.
  std::unordered_map<const CPlcFBDObject*, std::vector<CPlcFBDConnectionNetwork*>> netsBySource;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) netsBySource[net->sourceObject].push_back(net);
  for (CPlcFBDConnectionNetwork* a : connectionNetworks) {
    for (const CPlcFBDObject* object : a->sinkObjects) {
      const auto found = netsBySource.find(object);
      if (found == netsBySource.end()) continue;
      for (CPlcFBDConnectionNetwork* b : found->second) {
        if (b == a) continue;
        b->inputNets.AddTail(a);
        a->outputNets.AddTail(b);
      }
    }
  }

  // One diagram.
  FollowNet(connectionNetworks.GetHead());
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    if (net->order == -1) {
      errorObject = this;
      errorKind = 4;
      return false;
    }
  }
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) net->order = -1;

  CalculateFeedbacks();

  // Levels: a pass gives level L to every net whose input nets all got a
  // level in earlier passes; a pass that gives none forces one net. Each net
  // counts its input nets still without level, so a pass touches only the
  // nets that become ready.
  std::vector<CPlcFBDConnectionNetwork*> nets;
  std::unordered_map<const CPlcFBDConnectionNetwork*, int> indexOf;
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    indexOf.emplace(net, static_cast<int>(nets.size()));
    nets.push_back(net);
  }
  const int count = static_cast<int>(nets.size());
  std::vector<int> pending(count, 0);
  std::vector<int> ready;
  for (int i = 0; i < count; ++i) {
    pending[i] = nets[i]->inputNets.GetCount();
    if (pending[i] == 0) ready.push_back(i);
  }
  int level = 0;
  int placed = 0;
  for (;;) {
    std::vector<int> pass;
    pass.swap(ready);
    if (pass.empty()) {
      // Force one: a net whose inputs have levels or lie on feedback loops;
      // a later one wins when its driver lies higher or further left.
      CPlcFBDConnectionNetwork* choice = nullptr;
      int choiceIndex = -1;
      for (int i = 0; i < count; ++i) {
        CPlcFBDConnectionNetwork* net = nets[i];
        if (net->order != -1) continue;
        bool candidate = true;
        for (const CPlcFBDConnectionNetwork* input : net->inputNets) {
          const bool levelled = input->order != -1 && input->order != level;
          if (!levelled && !(input->order == -1 && input->feedback)) {
            candidate = false;
            break;
          }
        }
        if (!candidate) continue;
        if (choice == nullptr || net->sourceObject->y < choice->sourceObject->y ||
            net->sourceObject->x < choice->sourceObject->x) {
          choice = net;
          choiceIndex = i;
        }
      }
      if (choice == nullptr) {
        errorObject = this;
        errorKind = 5;
        return false;
      }
      pass.push_back(choiceIndex);
    }
    for (int i : pass) nets[i]->order = level;
    placed += static_cast<int>(pass.size());
    for (int i : pass) {
      for (const CPlcFBDConnectionNetwork* output : nets[i]->outputNets) {
        const int j = indexOf.at(output);
        if (nets[j]->order == -1 && --pending[j] == 0) ready.push_back(j);
      }
    }
    if (placed >= count) break;
    ++level;
  }

  // Nets pass their levels to the boxes that drive them.
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    if (IsExecutable(net->sourceObject))
      net->sourceObject->order = net->order;
    else
      net->order = -1;
  }
  for (CPlcFBDConnectionNetwork* net : connectionNetworks) {
    const std::int32_t next = net->order + 1;
    for (CPlcFBDObject* object : net->sinkObjects) {
      if (object->kind == FBD_JUMP || object->kind == FBD_RETURN) {
        object->order = next;
      } else if (IsExecutable(object) && !net->feedback && (object->order == -1 || object->order < next)) {
        object->order = next;
      }
    }
  }

  std::vector<CPlcFBDObject*> boxes;
  for (CPlcFBDObject* object : executionList) {
    if (!IsExecutable(object)) continue;
    if (object->order == -1) {
      ProgramError(kErrorSource, __LINE__, L"executable object without order");
      return false;
    }
    boxes.push_back(object);
  }
  std::stable_sort(boxes.begin(), boxes.end(), CompareFBDObjectOrder);
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->order = static_cast<std::int32_t>(i);

  SetEnEnoFlags();
  return true;
}

// ---------------------------------------------------------------------------
// EN/ENO chains

void CPlcFBDNetwork::SetEnEnoFlags() {
  std::vector<CPlcFBDExeObject*> byOrder;
  for (CPlcFBDObject* object : executionList) {
    if (!IsExecutable(object) || object->order < 0) continue;
    const auto at = static_cast<std::size_t>(object->order);
    if (at >= byOrder.size()) byOrder.resize(at + 1, nullptr);
    if (byOrder[at] == nullptr) byOrder[at] = static_cast<CPlcFBDExeObject*>(object);
  }
  auto fail = [] { ProgramError(kErrorSource, __LINE__, L"EN/ENO chain pin without connection network"); };

  bool open = false;
  CPlcFBDExeObject* last = nullptr;  // P
  CPlcFBDPin* chainEn = nullptr;     // E
  CPlcFBDPin* through = nullptr;     // Q
  std::size_t k = 0;
  for (;;) {
    CPlcFBDExeObject* object = k < byOrder.size() ? byOrder[k] : nullptr;
    if (object == nullptr) {
      if (open) {
        last->chainEnPin = chainEn;
        last->chainEnd = true;
      }
      return;
    }
    if (!open) {
      CPlcFBDPin* en = FirstLinked(object->inputPins, L"EN");
      if (en != nullptr && en->connectionNetwork == nullptr) return fail();
      CPlcFBDPin* eno = nullptr;
      CPlcFBDPin* scanned = nullptr;
      for (CPlcFBDPin* pin : object->outputPins) {
        scanned = pin;
        if (pin->id == L"ENO" && pin->linkedPin != nullptr) {
          eno = pin;
          break;
        }
      }
      if (eno != nullptr && eno->connectionNetwork == nullptr) return fail();
      if (en == nullptr && eno == nullptr) {
        ++k;
        continue;
      }
      object->chainStart = true;
      object->chainEnPin = en;
      CPlcFBDPin* q = eno != nullptr ? eno : scanned;
      if (q != nullptr && q->linkedPin != nullptr && q->connectionNetwork != nullptr &&
          q->connectionNetwork->sinks.GetCount() == 1) {
        open = true;
        last = object;
        chainEn = en;
        through = q;
      } else {
        object->chainEnd = true;
      }
      ++k;
      continue;
    }
    // A chain is open: the object joins it when its EN is fed by the last
    // object's chain output alone.
    CPlcFBDPin* en = FirstLinked(object->inputPins, L"EN");
    bool joins = en != nullptr;
    if (joins) {
      CPlcFBDConnectionNetwork* net = en->connectionNetwork;
      if (net == nullptr) return fail();
      const CPlcFBDPin* firstSource = net->sources.GetHead();
      joins = net->sourceObject == last && firstSource != nullptr && firstSource->linkedPin == through;
    }
    if (!joins) {
      last->chainEnd = true;
      open = false;
      continue;  // the object again, with no chain open
    }
    object->chainEnPin = chainEn;
    CPlcFBDPin* eno = FirstLinked(object->outputPins, L"ENO");
    if (eno != nullptr && eno->connectionNetwork == nullptr) return fail();
    if (eno != nullptr && eno != object->outputPins.GetHead()) {
      last = object;
      through = eno;
    } else {
      object->chainEnd = true;
      open = false;
    }
    ++k;
  }
}
