// The reduction of a PLCopen rung's connection graph into AND/OR trees:
// series and parallel wrapping, branches that join at one node, and the split
// of a left part shared with other assignments into a tmpVar assignment.

#include <algorithm>
#include <map>
#include <memory>

#include "ld2/PLCopenLD2Object.h"
#include "platform/ProgramError.h"

namespace {

CString Fmt(const wchar_t* format, int a) {
  CString text;
  text.Format(format, a);
  return text;
}

// The number identifies the check that failed and is not a source line. The function never
// returns, and callers rely on that: WrapInParallel uses `common` directly after its null test.
[[noreturn]] void FailCheck(int line, const CString& reason) {
  ProgramError("PLCopenLD2Object", line, reason.GetString());
  throw CPLCopenLD2Error(reason);
}

// `referrer` is the localId of the element that holds the reference. WrapInParallel passes 0 for
// its first id because it has no referring element at hand.
CPLCopen_Object* Node(const CPLCopen_Context& ctx, int ref, int referrer) {
  return PLCopenLookup(*ctx.nodes, ref, referrer);
}

// The node is not taken out of a group it was in before, so a caller that moves an operand has to
// erase it from the old list itself. `parentGroup` names the group attached last, and the wrapping
// functions climb by it.
void Attach(CPLCopen_Operation* group, CPLCopen_Object* node) {
  group->AddOperand(node);
  node->parentGroup = group;
}

CPLCopen_Block* AsBlock(CPLCopen_Object* node) {
  return node->kind == PLCOPEN_BLOCK ? static_cast<CPLCopen_Block*>(node) : nullptr;
}

// What stands for a node in a group: a block stands by its reduced inputs.
CPLCopen_Object* Reduced(CPLCopen_Object* node, const CPLCopen_Context& ctx) {
  // The result can be null when the block's rung has moved into a tmpVar split, so each caller
  // tests it before attaching.
  if (CPLCopen_Block* block = AsBlock(node)) return block->ReduceInputs(ctx, nullptr, false);
  return node;
}

void AttachReduced(CPLCopen_Operation* group, CPLCopen_Object* node, const CPLCopen_Context& ctx) {
  if (CPLCopen_Object* reduced = Reduced(node, ctx)) Attach(group, reduced);
}

// The first node feeding a block that is not an input variable, or the block.
CPLCopen_Object* FirstLogicInput(CPLCopen_Block* block, const CPLCopen_Context& ctx) {
  // Pin references are tried in pin order, with rail references and input variables passed over.
  for (int ref : block->PinInputs()) {
    if (ref == 0) continue;
    CPLCopen_Object* node = Node(ctx, ref, block->localId);
    if (node->kind != PLCOPEN_VARIABLE) return node;
  }
  // Returning the block itself means that it has no logic input. StepLeft compares against the
  // block to detect this.
  return block;
}

// Root update with a new group.
void UpdateRoot(CPLCopen_Object*& root, CPLCopen_Operation* w) {
  // The root moves up only when `w` has just been wrapped around it. A group made deeper in the
  // tree leaves the root alone, so the root stays the top of what has been built so far.
  if (root == nullptr) root = w;
  else if (root->parentGroup != nullptr && root->parentGroup->localId == w->localId) root = w;
}

// The follow-first-successors walk of HasDivergingOutputs.
int OutputReached(const CPLCopen_Object* start, const CPLCopen_Context& ctx) {
  // Returns the localId of the output reached, or of the node where the walk ends for lack of
  // successors. The step limit ends the walk on a cycle. Only the first successor is followed at
  // each node, so later forks on the way are not explored.
  const CPLCopen_Object* node = start;
  for (int steps = 0; !node->isOutput; ++steps) {
    ctx.Step(node->localId);
    if (node->successors.empty() || steps > kPLCopenMaxDepth + 1) return node->localId;
    node = Node(ctx, node->successors.front(), node->localId);
  }
  return node->localId;
}

}  // namespace

// Successors that are all coils, jumps or returns do not count as diverging, since one rung can
// drive them together. Otherwise the outputs reached from each successor are compared with the
// first: if node 4 leads to contacts 5 and 6, and these end in coils 8 and 9, the answer is true;
// if both end in coil 8, it is false.
bool HasDivergingOutputs(const CPLCopen_Object* node, const CPLCopen_Context& ctx) {
  if (node->successors.size() <= 1) return false;
  bool allOutputs = true;
  for (int id : node->successors) {
    if (!Node(ctx, id, node->localId)->IsOutputKind()) {
      allOutputs = false;
      break;
    }
  }
  if (allOutputs) return false;
  const int first = OutputReached(Node(ctx, node->successors.front(), node->localId), ctx);
  for (std::size_t i = 1; i < node->successors.size(); ++i) {
    if (OutputReached(Node(ctx, node->successors[i], node->localId), ctx) != first) return true;
  }
  return false;
}

// For example, {A, B}, {C} becomes {A}, {B}, {C}. An entry with one node or none is kept as it is.
PLCopenChainList SplitChains(const PLCopenChainList& chains) {
  PLCopenChainList result;
  for (const auto& entry : chains) {
    if (entry.size() >= 2) {
      for (CPLCopen_Object* node : entry) result.push_back({node});
    } else {
      result.push_back(entry);
    }
  }
  return result;
}

// An AND that already holds the node is reused, so a series grows as one flat group instead of
// nesting. The node goes in first and its left neighbours are appended later, which leaves the
// operands in coil-to-rail order until NormalizeOperands reverses them.
CPLCopen_Operation* WrapInSeries(CPLCopen_Object* node, const CPLCopen_Context& ctx) {
  if (node->parentGroup != nullptr && node->parentGroup->kind == PLCOPEN_AND) return node->parentGroup;
  CPLCopen_Operation* group = ctx.NewGroup(PLCOPEN_AND);
  if (CPLCopen_Operation* q = node->parentGroup) {
    group->parentGroup = q;
    // The new AND takes over the node's slot in the old parent, so the order of the parent's
    // operands does not change.
    for (CPLCopen_Object*& operand : q->operands) {
      if (operand->localId == node->localId) {
        operand = group;
        break;
      }
    }
  }
  node->parentGroup = group;
  group->operands.push_back(node);
  return group;
}

// At the top level the answer is true only if every operand matches; in a nested group one
// matching operand is enough. With ids {3, 5}, contacts [3, 5] give true, while [3, 5, 9] give
// false with 3 and 5 collected. Operands that are neither contacts nor groups do not match.
bool CollectMatchingOperands(const CPLCopen_Operation* group, const std::vector<int>& ids, bool top,
                             std::vector<CPLCopen_Object*>& collected, const CPLCopen_Context& ctx) {
  // A single id needs no OR: `collected` stays empty and WrapInParallel returns the common group
  // unchanged.
  if (ids.size() == 1) return true;
  bool answer = top;
  for (CPLCopen_Object* operand : group->operands) {
    ctx.Step(group->localId);
    bool match = false;
    if (operand->kind == PLCOPEN_CONTACT) {
      match = std::find(ids.begin(), ids.end(), operand->localId) != ids.end();
    } else if (operand->IsGroup()) {
      std::vector<CPLCopen_Object*> ignored;
      match = CollectMatchingOperands(static_cast<CPLCopen_Operation*>(operand), ids, false, ignored, ctx);
    }
    if (top) {
      if (match) collected.push_back(operand);
      else answer = false;
    } else if (match) {
      answer = true;
    }
  }
  return answer;
}

CPLCopen_Operation* WrapInParallel(const std::vector<int>& ids, const CPLCopen_Context& ctx) {
  const CPLCopen_Object* first = Node(ctx, ids.front(), 0);
  // The lowest group above the first node that is an ancestor of every other.
  CPLCopen_Operation* common = nullptr;
  int climbed = 0;
  // Climbs from the innermost group outwards, so the first group found above all the other nodes
  // is the lowest one. The climb limits stop the loops should the parent links form a ring.
  for (CPLCopen_Operation* g = first->parentGroup; g != nullptr && common == nullptr; g = g->parentGroup) {
    if (++climbed > 4 * kPLCopenMaxDepth) break;
    bool all = true;
    for (std::size_t i = 1; i < ids.size() && all; ++i) {
      const CPLCopen_Object* other = Node(ctx, ids[i], first->localId);
      bool below = false;
      int up = 0;
      for (const CPLCopen_Operation* a = other->parentGroup; a != nullptr && up <= 4 * kPLCopenMaxDepth;
           a = a->parentGroup, ++up) {
        ctx.Step(other->localId);
        if (a == g) {
          below = true;
          break;
        }
      }
      all = below;
    }
    if (all) common = g;
  }
  if (common == nullptr) {
    FailCheck(1340, Fmt(L"element %i: the parallel branches have no common group", first->localId));
  }
  std::vector<CPLCopen_Object*> collected;
  if (CollectMatchingOperands(common, ids, true, collected, ctx)) return common;

  // Only some operands of the common group belong to the parallel part, so these move into a new
  // OR that takes the place of the leftmost one. With common operands [7, 3, 5] and collected [3,
  // 5], both are removed at index 1 and the result is [7, OR(3, 5)].
  CPLCopen_Operation* group = ctx.NewGroup(PLCOPEN_OR);
  std::size_t position = common->operands.size();
  for (CPLCopen_Object* operand : collected) {
    Attach(group, operand);
    // Operands are matched by localId, so this one may be a copy of the map's node. The map's node
    // gets the new parent too, because later lookups climb from there.
    if (operand->kind == PLCOPEN_CONTACT) {
      const auto found = ctx.nodes->find(operand->localId);
      if (found != ctx.nodes->end()) found->second->parentGroup = group;
    }
    auto& list = common->operands;
    for (std::size_t i = 0; i < list.size();) {
      if (list[i]->localId == operand->localId) {
        position = std::min(position, i);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
  }
  position = std::min(position, common->operands.size());
  common->operands.insert(common->operands.begin() + static_cast<std::ptrdiff_t>(position), group);
  group->parentGroup = common;
  return group;
}

// Null means that the output is unconnected or sits directly on the rail, so there is no logic to
// build.
CPLCopen_Object* BuildRungInput(CPLCopen_Object* x, const CPLCopen_Context& ctx) {
  if (x->inputs.empty() || x->FirstInput() == 0) return nullptr;
  CPLCopen_Object* s = Node(ctx, x->FirstInput(), x->localId);
  // When an output follows another output, the divergence test has to look at the logic in front
  // of the first one, so it steps one element further left.
  if (s->isOutput) {
    if (CPLCopen_Block* block = AsBlock(s)) s = FirstLogicInput(block, ctx);
    else if (s->FirstInput() > 0) s = Node(ctx, s->FirstInput(), s->localId);
  }
  const bool diverging = HasDivergingOutputs(s, ctx);

  CPLCopen_Operation* group = nullptr;
  // Several inputs start as an OR and a single plain element as an AND. A single block gets no
  // group because its own reduced inputs form the tree. A diverging rung gets none either, as its
  // logic will come from a tmpVar.
  if (!diverging) {
    if (x->inputs.size() >= 2) group = ctx.NewGroup(PLCOPEN_OR);
    else if (s->kind != PLCOPEN_BLOCK) group = ctx.NewGroup(PLCOPEN_AND);
  }
  PLCopenChainList chains;
  for (std::size_t i = 0; i < x->inputs.size(); ++i) {
    ctx.Step(x->localId);
    CPLCopen_Object* m = Node(ctx, x->inputs[i], x->localId);
    if (CPLCopen_Block* block = AsBlock(m)) {
      // A box alone is the rung's input; beside other branches it keeps its
      // place in the OR.
      if (x->inputs.size() == 1 || group == nullptr) return block->ReduceInputs(ctx, x, diverging);
      if (CPLCopen_Object* reduced = block->ReduceInputs(ctx, x, diverging)) Attach(group, reduced);
    } else if (group != nullptr) {
      Attach(group, m);
    }
    // For a diverging rung the entry is the output itself. ReduceLDGraph then hands the same list
    // back, finds itself stuck and goes straight to the split.
    chains.push_back({diverging ? x : m});
  }
  if (chains.size() == 1 && chains.front().size() == 1) {
    const CPLCopen_Object* y = chains.front().front();
    // A lone element between the rail and its outputs is returned bare, without a group of one
    // operand around it.
    if (y->inputs.size() == 1 && y->inputs.front() == 0) {
      bool allOutputs = true;
      for (int id : y->successors) allOutputs = allOutputs && Node(ctx, id, y->localId)->isOutput;
      if (allOutputs) return Node(ctx, x->FirstInput(), x->localId);
    }
  }
  return ReduceLDGraph(chains, ctx, false, group, diverging, false);
}

// Each pass of the loop moves the working list one node to the left and extends the tree, until
// nothing is left to join or the list stops changing. For rail, 1, 2, coil, the start is AND(2)
// with entry {2}; the first pass gives AND(2, 1) with entry {1}; the second finds 1 on the rail
// and returns the AND. `noBranch` treats a shared predecessor as a plain one, and `last` stops
// after one pass.
CPLCopen_Object* ReduceLDGraph(const PLCopenChainList& given, const CPLCopen_Context& ctx, bool noBranch,
                               CPLCopen_Object* givenRoot, bool givenDiverging, bool last) {
  PLCopenChainList chains = given;
  CPLCopen_Object* root = givenRoot;
  bool diverging = givenDiverging;
  for (;;) {
    // Visit counts are valid for one pass only. A count left from an earlier pass would make a
    // join look complete before all its branches have arrived.
    if (ctx.visited != nullptr) {
      for (CPLCopen_Object* node : *ctx.visited) node->visitCount = 0;
      ctx.visited->clear();
    } else {
      for (auto& entry : *ctx.nodes) entry.second->visitCount = 0;
    }
    const PLCopenChainList frontier = SplitChains(chains);
    PLCopenChainList next;
    for (const auto& entry : frontier) {
      bool branchSeen = false;
      for (CPLCopen_Object* n : entry) {
        ctx.Step(n->localId);
        // Repeating the list unchanged forces the stuck case below, which performs the split.
        if (diverging) {
          root = nullptr;
          next = SplitChains(chains);
          continue;
        }
        // A block ends its chain here, since its input logic was reduced when the block was
        // attached.
        if (n->kind == PLCOPEN_BLOCK) continue;
        if (n->inputs.empty()) continue;  // an element that nothing feeds ends its branch
        if (n->FirstInput() == 0) {
          // A rail-fed node ends its branch. It becomes the root only if no group holds it or
          // there is no root yet.
          if (n->parentGroup == nullptr || root == nullptr) root = n;
          continue;
        }
        CPLCopen_Object* p = Node(ctx, n->FirstInput(), n->localId);
        const bool severalInputs = n->inputs.size() > 1;
        // A predecessor with several successors must not be joined to one of them alone. It has to
        // wait until all of them are in the working list, or it would end up inside a single
        // branch.
        if (p->successors.size() >= 2 && !noBranch) branchSeen = true;
        if (!branchSeen) {
          if (!severalInputs) {
            CPLCopen_Operation* w = WrapInSeries(n, ctx);
            AttachReduced(w, p, ctx);
            next.push_back({p});
            UpdateRoot(root, w);
          } else {
            // The parallel inputs are reduced to one OR, which joins the series to the left of
            // `n`. All the inputs then go into the list as one entry, which the next pass splits
            // up.
            CPLCopen_Object* r = ReduceParallelBranches(n, ctx);
            CPLCopen_Operation* w = WrapInSeries(n, ctx);
            if (r != nullptr) Attach(w, r);
            std::vector<CPLCopen_Object*> all;
            for (int ref : n->inputs) all.push_back(Node(ctx, ref, n->localId));
            next.push_back(all);
            UpdateRoot(root, w);
          }
          continue;
        }
        // Counts how many successors of `p` have been met in this pass, and records `p` for the
        // reset on its first visit.
        if (p->visitCount++ == 0 && ctx.visited != nullptr) ctx.visited->push_back(p);
        const int successorCount = static_cast<int>(p->successors.size());
        // The last branch has arrived, so the successors become one parallel part with `p` in
        // series before it. If 1 feeds 2 and 3 and both feed one coil, the OR(2, 3) is kept,
        // wrapped in an AND, and 1 is appended: AND(OR(2, 3), 1).
        if (p->visitCount == successorCount) {
          CPLCopen_Object* r = severalInputs ? ReduceParallelBranches(n, ctx) : nullptr;
          CPLCopen_Operation* v = WrapInParallel(p->successors, ctx);
          CPLCopen_Operation* w = WrapInSeries(v, ctx);
          if (severalInputs) {
            if (r != nullptr) Attach(w, r);
            for (int ref : n->inputs) next.push_back({Node(ctx, ref, n->localId)});
          } else {
            AttachReduced(w, p, ctx);
            next.push_back({p});
          }
          UpdateRoot(root, w);
        } else if (p->visitCount < successorCount) {
          // Branches are still outstanding. If the list already has an entry for every successor,
          // the join follows later in this same pass and this entry can go. Otherwise the entry is
          // kept to wait. A successor that belongs to another rung does not arrive, and that is
          // how the list comes to a standstill.
          int count = 0;
          for (const auto& chainEntry : chains) {
            for (const CPLCopen_Object* c : chainEntry) {
              ctx.Step(c->localId);
              if (c->kind != PLCOPEN_BLOCK && c->FirstInput() > 0 && c->FirstInput() == p->localId) ++count;
            }
          }
          if (count != successorCount) next.push_back(entry);
        }
      }
    }
    if (next.empty() || last) return root;

    // Stuck means that the new list has the same length and that each old entry is found again in
    // it by localId. Any difference counts as progress and starts another pass.
    bool stuck = next.size() == chains.size();
    for (std::size_t i = 0; stuck && i < chains.size(); ++i) {
      const auto& entry = chains[i];
      bool matched = false;
      for (const auto& candidate : next) {
        if (candidate.size() != entry.size()) continue;
        bool all = true;
        for (const CPLCopen_Object* node : entry) all = all && std::any_of(candidate.begin(), candidate.end(),
                                                                          [node](const CPLCopen_Object* c) {
                                                                            return c->localId == node->localId;
                                                                          });
        if (all) {
          matched = true;
          break;
        }
      }
      stuck = matched;
    }
    if (!stuck) {
      chains = std::move(next);
      diverging = false;
      continue;
    }

    bool startAtPredecessor = false;
    // Without a tree there is still the part to the right of the split to build. It is made from
    // copies whose input is set to the rail, so one pass yields just that part, while the
    // originals keep the real inputs that SplitAtTmpVar needs next.
    if (root == nullptr) {
      next.clear();
      for (const auto& entry : chains) {
        if (entry.empty()) continue;
        CPLCopen_Object* original = entry.front();
        auto* copy = new CPLCopen_Contact(*original);
        original->ownedNodes.push_back(copy);
        if (!copy->isOutput) {
          // The rail reference cuts the copy off from everything to its left, which the tmpVar
          // will supply.
          copy->inputs = {0};
          next.push_back({copy});
        } else if (copy->FirstInput() > 0) {
          CPLCopen_Object* before = Node(ctx, copy->FirstInput(), copy->localId);
          auto* second = new CPLCopen_Contact(*before);
          before->ownedNodes.push_back(second);
          // Only an output in front of this output becomes part of the tree, and the split then
          // has to start from that one. If a plain element precedes the output, nothing is added
          // and the root can stay null.
          if (second->isOutput) {
            second->inputs = {0};
            next.push_back({second});
            startAtPredecessor = true;
          }
        }
      }
      root = ReduceLDGraph(next, ctx, false, nullptr, false, true);
    }
    SplitAtTmpVar(chains, ctx, startAtPredecessor);
    if (root != nullptr && root->IsGroup()) {
      auto* group = static_cast<CPLCopen_Operation*>(root);
      // A group left with a single operand is replaced by that operand.
      if (group->operands.size() == 1) {
        CPLCopen_Object* operand = group->operands.front();
        group->operands.clear();
        return operand;
      }
    }
    return root;
  }
}

// ---- parallel branches -------------------------------------------------------

namespace {

// One step of a branch on its way from the joining node to the rail. `next` points towards the
// joining node and `previous` towards the rail; `origin` is the direct input the branch started
// from, and `terminal` is its path at level 1.
struct BranchPath {
  std::vector<CPLCopen_Object*> nodes;
  BranchPath* previous = nullptr;
  BranchPath* next = nullptr;
  bool visited = false;
  BranchPath* terminal = nullptr;
  int sharedCount = 0;
  bool isOrigin = false;
  BranchPath* origin = nullptr;

  // Whether the other path, not yet visited, holds the same nodes.
  static bool SameNodes(const std::vector<CPLCopen_Object*>& list, const BranchPath& other) {
    // Skipping visited paths keeps a path from matching itself and lets each pair count once.
    if (other.visited || list.size() != other.nodes.size()) return false;
    for (const CPLCopen_Object* node : list) {
      if (!HasId(other.nodes, node->localId)) return false;
    }
    return true;
  }
  static bool HasId(const std::vector<CPLCopen_Object*>& list, int id) {
    return std::any_of(list.begin(), list.end(), [id](const CPLCopen_Object* n) { return n->localId == id; });
  }
};

// Holds the branches that end in the same leftmost nodes. The map sorts them by ascending shared
// count, which sets the nesting order of the ORs.
struct BranchGroup {
  BranchPath* representative = nullptr;
  std::map<int, std::vector<BranchPath*>> bySharedCount;
};

using BranchLevels = std::map<int, std::vector<BranchPath*>>;

// Works from the deepest level down to 1, so that all branches are compared at equal distance from
// the rail. Each path gets a new path on its left that holds the predecessors of its nodes.
void BuildBranchLevels(BranchLevels& levels, int d, const CPLCopen_Context& ctx,
                       std::vector<std::unique_ptr<BranchPath>>& store) {
  for (; levels.count(d) != 0; --d) {
    // Creates the next level even if it stays empty; otherwise the loop would end at a gap before
    // reaching shallower branches.
    if (d - 1 >= 1) levels[d - 1];
    std::vector<BranchPath*>& level = levels[d];
    const std::size_t count = level.size();
    for (std::size_t i = 0; i < count; ++i) {
      BranchPath* path = level[i];
      std::vector<CPLCopen_Object*> predecessors;
      for (CPLCopen_Object* node : path->nodes) {
        for (int ref : node->inputs) {
          ctx.Step(node->localId);
          if (ref != 0) predecessors.push_back(PLCopenLookup(*ctx.nodes, ref, node->localId));
        }
      }
      if (d == 1) {
        path->previous = nullptr;
        // Passes the leftmost path to every path on its right, so that an origin can be grouped by
        // where its branch ends.
        for (BranchPath* up = path->next; up != nullptr; up = up->next) up->terminal = path;
      } else if (d >= 2) {
        store.push_back(std::make_unique<BranchPath>());
        BranchPath* left = store.back().get();
        left->nodes = std::move(predecessors);
        path->previous = left;
        left->next = path;
        left->origin = path->isOrigin ? path : path->origin;
        levels[d - 1].push_back(left);
      }
    }
    std::vector<BranchPath*>& same = levels[d];
    for (BranchPath* a : same) {
      a->visited = true;
      for (BranchPath* b : same) {
        ctx.Step(0);
        if (!BranchPath::SameNodes(a->nodes, *b)) continue;
        // A match between two inner paths is credited to the branches they came from. If either
        // path is itself a direct input, the two paths take the count themselves.
        if (!a->isOrigin && !b->isOrigin) {
          if (a->origin) ++a->origin->sharedCount;
          if (b->origin) ++b->origin->sharedCount;
        } else {
          ++a->sharedCount;
          ++b->sharedCount;
        }
      }
    }
    if (d - 1 < 1) break;
  }
}

}  // namespace

// Two inputs simply form an OR; three or more are grouped by common left ends first. Take inputs
// A1 and A2, both fed by X, and B on the rail. A1 and A2 meet at X and get a shared count of 1, B
// keeps 0, and the result is OR(OR(A1, A2), B).
CPLCopen_Object* ReduceParallelBranches(CPLCopen_Object* n, const CPLCopen_Context& ctx) {
  if (n->inputs.size() < 2) return nullptr;
  if (n->inputs.size() == 2) {
    CPLCopen_Operation* group = ctx.NewGroup(PLCOPEN_OR);
    for (int ref : n->inputs) AttachReduced(group, Node(ctx, ref, n->localId), ctx);
    return group;
  }
  std::vector<std::unique_ptr<BranchPath>> store;
  BranchLevels levels;
  std::vector<BranchPath*> origins;
  int largest = 0;
  for (int ref : n->inputs) {
    CPLCopen_Object* m = Node(ctx, ref, n->localId);
    int counter = 0;
    const int level = m->GetDepth(counter, *ctx.nodes);
    ctx.Step(m->localId);
    store.push_back(std::make_unique<BranchPath>());
    BranchPath* path = store.back().get();
    path->nodes = {m};
    path->isOrigin = true;
    levels[level].push_back(path);
    origins.push_back(path);
    largest = std::max(largest, level);
  }
  BuildBranchLevels(levels, largest, ctx, store);

  std::vector<std::unique_ptr<BranchGroup>> groups;
  for (BranchPath* p : origins) {
    // A branch that already starts at level 1 has no path on its left and is its own end.
    BranchPath* end = p->previous == nullptr ? p : (p->terminal != nullptr ? p->terminal : p);
    BranchGroup* joined = nullptr;
    // Joins the most recently made group whose representative nodes all occur at this branch's
    // end.
    for (auto it = groups.rbegin(); it != groups.rend() && joined == nullptr; ++it) {
      bool all = true;
      for (const CPLCopen_Object* node : (*it)->representative->nodes) {
        all = all && BranchPath::HasId(end->nodes, node->localId);
      }
      if (all) joined = it->get();
    }
    if (joined == nullptr) {
      groups.push_back(std::make_unique<BranchGroup>());
      joined = groups.back().get();
      joined->representative = end;
    }
    joined->bySharedCount[p->sharedCount].push_back(p);
  }

  CPLCopen_Operation* top = ctx.NewGroup(PLCOPEN_OR);
  CPLCopen_Operation* container = top;
  for (const auto& group : groups) {
    container = top;
    int k = 0;
    for (const auto& [shared, list] : group->bySharedCount) {
      ++k;
      CPLCopen_Operation* made = nullptr;
      for (BranchPath* path : list) {
        CPLCopen_Object* node = Reduced(path->nodes.front(), ctx);
        if (node == nullptr) continue;
        if (list.size() == 1) {
          Attach(container, node);
        } else {
          if (made == nullptr) {
            made = ctx.NewGroup(PLCOPEN_OR);
            Attach(container, made);
          }
          Attach(made, node);
        }
      }
      // Branches with a higher shared count are nested inside the OR just made.
      if (static_cast<int>(list.size()) > k && made != nullptr) container = made;
    }
  }
  CPLCopen_Operation* final = container;
  // If the outer OR holds nothing but this group, it is dropped. Three branches that all end in
  // the same node thus give one OR instead of an OR within an OR.
  if (CPLCopen_Operation* holder = final->parentGroup) {
    if (holder->operands.size() == 1 && holder->operands.front() == final) {
      final->parentGroup = nullptr;
      holder->operands.clear();
    }
  }
  CPLCopen_Object* topmost = final;
  for (int up = 0; topmost->parentGroup != nullptr && up <= 4 * kPLCopenMaxDepth; ++up) topmost = topmost->parentGroup;
  return topmost;
}

// ---- tmpVar split --------------------------------------------------------------

namespace {

// The nodes feeding a node, rail references left out.
std::vector<CPLCopen_Object*> Predecessors(CPLCopen_Object* b, const CPLCopen_Context& ctx) {
  std::vector<CPLCopen_Object*> result;
  if (CPLCopen_Block* block = AsBlock(b)) {
    for (int ref : block->PinInputs()) {
      if (ref == 0) continue;
      CPLCopen_Object* node = Node(ctx, ref, b->localId);
      if (node->kind != PLCOPEN_VARIABLE) result.push_back(node);
    }
    return result;
  }
  for (int ref : b->inputs) {
    if (ref != 0) result.push_back(Node(ctx, ref, b->localId));
  }
  return result;
}

// One step left: the first input, or for a block its first logic input.
CPLCopen_Object* StepLeft(CPLCopen_Object* node, const CPLCopen_Context& ctx) {
  if (CPLCopen_Block* block = AsBlock(node)) {
    CPLCopen_Object* left = FirstLogicInput(block, ctx);
    return left == block ? nullptr : left;
  }
  return node->FirstInput() > 0 ? Node(ctx, node->FirstInput(), node->localId) : nullptr;
}

// The first input of a node; for a block the first reference of its first
// input pin that has no plain source.
int WalkInput(CPLCopen_Object* node) {
  if (CPLCopen_Block* block = AsBlock(node)) {
    for (const auto& pin : block->inputPins) {
      if (pin->source == nullptr) return pin->inputs.empty() ? -1 : pin->inputs.front();
    }
    return -1;
  }
  return node->FirstInput();
}

}  // namespace

// The rung being built is made to read a tmpVar, and the logic to the left of the branch point
// becomes an assignment that writes it. Rungs that share this left part find the number on the
// predecessors and reuse it, so the assignment is built once.
void SplitAtTmpVar(const PLCopenChainList& chains, const CPLCopen_Context& outer, bool startAtPredecessor) {
  // Working on a copy makes `nesting` count the depth of splits within splits, not their total.
  // The id counter is shared through its pointer.
  CPLCopen_Context ctx = outer;
  if (++ctx.nesting > kPLCopenMaxNesting) {
    throw CPLCopenLD2Error(CString(L"the rung splits into too many nested branch points"));
  }
  if (chains.empty()) FailCheck(2525, CString(L"a branch point without a rung to split"));
  if (chains.front().size() != 1) {
    FailCheck(2529, Fmt(L"element %i: a branch point inside a parallel connection", chains.front().front()->localId));
  }
  CPLCopen_Object* b = chains.front().front();
  if (startAtPredecessor) {
    if (b->FirstInput() <= 0) FailCheck(2531, Fmt(L"element %i: a branch point without a predecessor", b->localId));
    b = Node(ctx, b->FirstInput(), b->localId);
  }
  const std::vector<CPLCopen_Object*> predecessors = Predecessors(b, ctx);
  // A number already on a predecessor wins over a new one, and all predecessors end up marked.
  // Without predecessors `t` stays 0, and the check on an empty chain list below throws.
  int t = 0;
  for (CPLCopen_Object* pred : predecessors) {
    if (pred->tmpVarNumber != 0) t = pred->tmpVarNumber;
    if (t == 0) t = ++*ctx.idCounter;
    pred->tmpVarNumber = t;
  }
  // A successor marked with `t` shows that an earlier split has built this assignment. The test
  // has to run before the marks are set below, or it would find this call's own marks.
  bool needed = true;
  for (const CPLCopen_Object* pred : predecessors) {
    for (int id : pred->successors) {
      ctx.Step(pred->localId);
      if (Node(ctx, id, pred->localId)->splitMark == t) needed = false;
    }
  }
  if (t != 0) ctx.assignment->fromTmpVar = Fmt(L"%i", t);

  if (!startAtPredecessor) {
    for (const auto& entry : chains) {
      if (entry.size() != 1) FailCheck(2662, CString(L"a branch point inside a parallel connection"));
      entry.front()->splitMark = t;
    }
  } else {
    CPLCopen_Object* node = b;
    // Walks left to the node where the outputs diverge and marks all its successors, so that the
    // other rungs leaving that node see the split as done.
    for (int steps = 0; !HasDivergingOutputs(node, ctx); ++steps) {
      CPLCopen_Object* left = steps > kPLCopenMaxDepth ? nullptr : StepLeft(node, ctx);
      if (left == nullptr) break;
      node = left;
    }
    for (int id : node->successors) Node(ctx, id, node->localId)->splitMark = t;
  }
  if (!needed) return;

  // Owned here until the end, so an error thrown while its tree is built does not leak it. With
  // `inner`, nested splits set `fromTmpVar` on this assignment and not on the outer one.
  auto assignment = std::make_unique<CPlcLD2Assignment>();
  const CPLCopen_Context inner = ctx.WithAssignment(assignment.get());
  PLCopenChainList newChains;
  CPLCopen_Block* lastBlock = nullptr;
  for (CPLCopen_Object* pred : predecessors) {
    if (pred->kind == PLCOPEN_VARIABLE) continue;
    if (CPLCopen_Block* block = AsBlock(pred)) lastBlock = block;
    // A predecessor that feeds nothing but the block `b` is not shared and starts no chain. If it
    // is a block itself, it has already been noted as `lastBlock`.
    if (b->kind == PLCOPEN_BLOCK && pred->successors.size() == 1) continue;
    newChains.push_back({pred});
    pred->tmpVarNumber = t;
  }
  if (newChains.empty() && lastBlock == nullptr) {
    FailCheck(2570, Fmt(L"element %i: a branch point fed by no logic", b->localId));
  }

  // The tmpVar assignment itself may continue from an earlier branch point.
  CPLCopen_Object* before = newChains.empty() ? lastBlock : newChains.front().front();
  // Looks left for the nearest node that already has a tmpVar number. The node to its right is
  // marked, and this assignment then starts from that tmpVar.
  for (int steps = 0; WalkInput(before) > 0 && steps <= kPLCopenMaxDepth; ++steps) {
    CPLCopen_Object* y = Node(ctx, WalkInput(before), before->localId);
    if (y->tmpVarNumber != 0) {
      if (before->splitMark == 0) {
        before->splitMark = y->tmpVarNumber;
        assignment->fromTmpVar = Fmt(L"%i", y->tmpVarNumber);
      }
      break;
    }
    before = y;
  }

  CPLCopen_Object* g = nullptr;
  // Several predecessors are parallel branches. Their OR is built at the node they join and serves
  // as the starting root of the reduction.
  if (newChains.size() >= 2) {
    const CPLCopen_Object* first = newChains.front().front();
    if (first->successors.empty()) FailCheck(2600, Fmt(L"element %i: a branch point without successor", first->localId));
    CPLCopen_Object* joint = Node(ctx, first->successors.front(), first->localId);
    // A block joins the branches at its first input pin.
    if (CPLCopen_Block* block = AsBlock(joint); block != nullptr && !block->inputPins.empty()) {
      joint = block->inputPins.front().get();
    }
    g = ReduceParallelBranches(joint, inner);
  }
  CPLCopen_Object* tree = lastBlock != nullptr ? lastBlock->ReduceInputs(inner, nullptr, false)
                                               : ReduceLDGraph(newChains, inner, false, g, false, false);
  if (tree != nullptr) {
    // This must come before the conversion, because the AND operands were collected from coil to
    // rail.
    tree->NormalizeOperands();
    assignment->input.AddTail(tree->CreateLD2Input(nullptr, ctx.symbols, ctx.module, ctx.errors));
  }
  auto* tmpVar = new CPlcLD2TmpVar();
  tmpVar->id = Fmt(L"%i", t);
  assignment->outputs.AddTail(tmpVar);
  // Nested splits have appended their assignments while the tree was built, so a tmpVar made there
  // is written before this assignment reads it.
  ctx.assignments->AddTail(assignment.release());
}
