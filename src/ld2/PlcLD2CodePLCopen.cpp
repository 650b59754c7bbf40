// Import of a PLCopen XML ladder body into LD2 networks: the body is cut at
// its network title markers, each network's elements become graph nodes, the
// outputs are grouped into assignments and every assignment's input logic is
// reduced into an AND/OR tree.

#include <algorithm>
#include <cwchar>
#include <map>
#include <memory>

#include "core/PlcErrors.h"
#include "ld2/PLCopenLD2Object.h"
#include "ld2/PlcLD2Objects.h"

namespace {

constexpr int kErrBodyNotConverted = 1173;
constexpr int kMaxLocalId = 1000000000;

void InstallMessages(CPlcErrors* errors) {
  static const PLCERR_TAB rows[] = {
      {L'L', static_cast<std::uint16_t>(kErrBodyNotConverted), L"the PLCopen ladder body cannot be converted: %s"},
  };
  errors->SetErrTab(rows, static_cast<int>(sizeof(rows) / sizeof(rows[0])));
}

CString Fmt(const wchar_t* format, int a) {
  CString text;
  text.Format(format, a);
  return text;
}

// Whether a direct child of the body is a network title marker: a
// vendorElement whose vendor data of the element-type extension (any scheme
// and host) says "networktitle".
bool IsTitleMarker(const CXMLNode& node) {
  if (node.nodeType() != XMLNODE_ELEMENT || node.GetNodeName() != L"vendorElement") return false;
  static const CString suffix = L"/plcopenxml/fbdelementtype";
  for (const CXMLElement& data : node.selectNodes(L"plcopen:addData/plcopen:data")) {
    const CString name = data.getAttribute(L"name");
    if (name.GetLength() < suffix.GetLength() || name.Right(suffix.GetLength()) != suffix) continue;
    for (const CXMLElement& type : data.selectNodes(L"ElementType")) {
      if (type.GetText() == L"networktitle") return true;
    }
  }
  return false;
}

// Owns the nodes of one network build.
struct NodeMapOwner {
  PLCopenNodeMap nodes;
  ~NodeMapOwner() {
    for (auto& entry : nodes) delete entry.second;
  }
};

const CPLCopen_Block* AsBlock(const CPLCopen_Object* node) {
  return node->kind == PLCOPEN_BLOCK ? static_cast<const CPLCopen_Block*>(node) : nullptr;
}

// The references of a node, for a block those of its input pins.
std::vector<int> AllInputs(const CPLCopen_Object* node) {
  if (const CPLCopen_Block* block = AsBlock(node)) return block->PinInputs();
  return node->inputs;
}

// Every reference names a node, no point takes more than the fan-in limit,
// the graph has no cycle and no path is deeper than the depth limit. With
// this, every later walk along inputs or successors ends.
void CheckGraph(const PLCopenNodeMap& nodes) {
  std::map<int, int> pending;  // unresolved input references per node
  std::map<int, std::vector<int>> fed;
  for (const auto& [id, node] : nodes) {
    if (static_cast<int>(AllInputs(node).size()) > kPLCopenMaxFanIn) {
      CString reason;
      reason.Format(L"element %i: more than %i connections into one point", id, kPLCopenMaxFanIn);
      throw CPLCopenLD2Error(reason);
    }
    int count = 0;
    for (int ref : AllInputs(node)) {
      if (ref == 0) continue;
      PLCopenLookup(nodes, ref, id);
      fed[ref].push_back(id);
      ++count;
    }
    pending[id] = count;
  }
  std::map<int, int> level;
  std::vector<int> ready;
  for (const auto& [id, count] : pending) {
    if (count == 0) {
      ready.push_back(id);
      level[id] = 1;
    }
  }
  std::size_t done = 0;
  while (!ready.empty()) {
    const int id = ready.back();
    ready.pop_back();
    ++done;
    const int mine = level[id];
    if (mine > kPLCopenMaxDepth) {
      CString reason;
      reason.Format(L"element %i: more than %i elements in series", id, kPLCopenMaxDepth);
      throw CPLCopenLD2Error(reason);
    }
    const auto found = fed.find(id);
    if (found == fed.end()) continue;
    for (int next : found->second) {
      int& reached = level[next];
      reached = std::max(reached, mine + 1);
      if (--pending[next] == 0) ready.push_back(next);
    }
  }
  if (done != nodes.size()) {
    for (const auto& [id, count] : pending) {
      if (count > 0) throw CPLCopenLD2Error(Fmt(L"element %i: its connections form a loop", id));
    }
  }
}

int FirstRef(const CPLCopen_Object* node) {
  if (const CPLCopen_Block* block = AsBlock(node)) return block->FirstPinInput();
  return node->FirstInput();
}

bool FedDirectlyByRail(const CPLCopen_Object* node) {
  if (AsBlock(node) != nullptr) return node->IsFedByLeftRail();
  return node->FirstInput() == 0;
}

}  // namespace

CString CPlcLD2Network::PLCopenXMLNetworkBuild(const CXMLElement& body, const CXMLElement& marker,
                                               CPlcModuleSymbols* symbols, CPlcModule* module, CPlcErrors* errors) {
  (void)body;
  const CString result = marker.getAttribute(L"localId");

  // A: the elements up to the next marker.
  NodeMapOwner owner;
  PLCopenNodeMap& nodes = owner.nodes;
  for (CXMLNode child = marker.getNextSibling(); !child.empty() && !IsTitleMarker(child);
       child = child.getNextSibling()) {
    if (child.nodeType() != XMLNODE_ELEMENT) continue;
    const CXMLElement element(child);
    const CString name = element.GetNodeName();
    std::unique_ptr<CPLCopen_Object> node;
    if (name == L"contact") node = std::make_unique<CPLCopen_Contact>(element);
    else if (name == L"coil") node = std::make_unique<CPLCopen_Coil>(element);
    else if (name == L"return") node = std::make_unique<CPLCopen_Return>(element);
    else if (name == L"jump") node = std::make_unique<CPLCopen_Jump>(element);
    else if (name == L"inVariable") node = std::make_unique<CPLCopen_Variable>(element);
    else if (name == L"block") node = std::make_unique<CPLCopen_Block>(element);
    if (!node) continue;
    // A reference 0 is the left rail: an element numbered 0 would be the rail
    // to some walks and itself to others, and a walk through it would not end.
    if (node->localId == 0) throw CPLCopenLD2Error(L"element 0: localId 0 is the number of the left rail");
    // The translation numbers the elements it adds after the highest localId.
    if (node->localId > kMaxLocalId) {
      CString text;
      text.Format(L"element %d: localId above %d leaves no numbers for the elements the translation adds",
                  node->localId, kMaxLocalId);
      throw CPLCopenLD2Error(text);
    }
    CPLCopen_Object*& slot = nodes[node->localId];
    delete slot;  // a later element with the same localId takes the place
    slot = node.release();
  }
  CheckGraph(nodes);

  // B: wiring.
  int idCounter = nodes.empty() ? 0 : std::max(0, nodes.rbegin()->first);
  for (auto& [id, node] : nodes) {
    for (int ref : node->inputs) {
      if (ref == 0) node->fedByLeftRail = true;
      else PLCopenLookup(nodes, ref, id)->successors.push_back(id);
    }
    if (const CPLCopen_Block* block = AsBlock(node)) {
      for (int ref : block->PinInputs()) {
        if (ref != 0) PLCopenLookup(nodes, ref, id)->successors.push_back(id);
      }
      // The variables of output expressions take ids of their own.
      for (const auto& pin : block->outputPins) {
        if (pin->expression) pin->expression->localId = ++idCounter;
      }
    }
  }

  // C: output elements. An input variable that feeds nothing makes no assignment.
  std::vector<CPLCopen_Object*> outputs;
  for (auto& [id, node] : nodes) {
    if (!node->notOutputCandidate && node->successors.empty() && node->kind != PLCOPEN_VARIABLE) node->isOutput = true;
    if (node->isOutput && node->kind != PLCOPEN_VARIABLE) outputs.push_back(node);
  }

  // D: rung heads.
  std::map<int, std::vector<int>> heads;
  for (CPLCopen_Object* s : outputs) {
    const CPLCopen_Object* current = s;
    if (s->IsOutputKind()) {
      while (!current->IsFedByLeftRail() && current->FirstInput() > 0) {
        if (current->kind == PLCOPEN_BLOCK) break;
        current = PLCopenLookup(nodes, current->FirstInput(), current->localId);
      }
    }
    heads[current->localId].push_back(s->localId);
  }

  // E: groups of outputs that become one assignment each.
  std::vector<std::vector<int>> groups;
  for (const auto& [head, list] : heads) {
    bool haveDriver = false;
    bool split = false;
    int driver = 0;
    for (int id : list) {
      const CPLCopen_Object* out = nodes.at(id);
      if (FedDirectlyByRail(out)) continue;
      if (!haveDriver) {
        driver = FirstRef(out);
        haveDriver = true;
      } else if (FirstRef(out) != driver) {
        split = true;
      }
    }
    if (split) {
      std::map<int, std::size_t> byRef;
      for (int id : list) {
        const int ref = FirstRef(nodes.at(id));
        const auto found = byRef.find(ref);
        if (found == byRef.end()) {
          byRef[ref] = groups.size();
          groups.push_back({id});
        } else {
          groups[found->second].push_back(id);
        }
      }
      continue;
    }
    std::vector<int> coils;
    std::vector<int> others;
    for (int id : list) (nodes.at(id)->IsOutputKind() ? coils : others).push_back(id);
    if (!coils.empty()) groups.push_back(coils);
    for (int id : others) groups.push_back({id});
  }

  // F: assignments, in order of each group's smallest localId.
  std::stable_sort(groups.begin(), groups.end(), [](const std::vector<int>& a, const std::vector<int>& b) {
    return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
  });
  std::vector<std::unique_ptr<CPLCopen_Object>> store;
  long long work = 0;
  std::vector<CPLCopen_Object*> visited;
  for (const std::vector<int>& group : groups) {
    auto assignment = std::make_unique<CPlcLD2Assignment>();
    CPLCopen_Context ctx;
    ctx.idCounter = &idCounter;
    ctx.nodes = &nodes;
    ctx.assignments = &assignments;
    ctx.assignment = assignment.get();
    ctx.symbols = symbols;
    ctx.module = module;
    ctx.errors = errors;
    ctx.groups = &store;
    ctx.work = &work;
    ctx.visited = &visited;

    CPLCopen_Object* x = nodes.at(group.front());
    std::unique_ptr<CPLCopen_Coil> temporary;
    if (x->kind == PLCOPEN_CONTACT || x->kind == PLCOPEN_BLOCK) {
      temporary = std::make_unique<CPLCopen_Coil>();
      temporary->inputs = group;
      x = temporary.get();
    }
    if (CPLCopen_Object* tree = BuildRungInput(x, ctx)) {
      tree->NormalizeOperands();
      assignment->input.AddTail(tree->CreateLD2Input(nullptr, symbols, module, errors));
    }
    for (int id : group) assignment->outputs.AddTail(nodes.at(id)->CreateLD2Output());
    assignments.AddTail(assignment.release());
  }
  nextID = static_cast<std::uint32_t>(idCounter) + 1;
  return result;
}

bool CPlcLD2Code::PLCopenXMLDeserialize(const CXMLElement& body, CPlcModuleSymbols* symbols, CPlcModule* module,
                                        CPlcErrors* errors) {
  std::vector<CXMLElement> markers;
  for (const CXMLNode& child : body.GetChildNodes()) {
    if (IsTitleMarker(child)) markers.emplace_back(child);
  }
  const int before = networks.GetCount();
  CString markerId;
  try {
    // The labels of the body by their localId text, the first of each.
    std::map<CString, CString> labels;
    if (!markers.empty()) {
      for (const CXMLElement& label : body.selectNodes(L"plcopen:label")) {
        labels.emplace(label.getAttribute(L"localId"), label.getAttribute(L"label"));
      }
    }
    for (const CXMLElement& marker : markers) {
      markerId = marker.getAttribute(L"localId");
      auto network = std::make_unique<CPlcLD2Network>();
      network->id = Fmt(L"%i", networks.GetCount() - before + 1);
      if (!markerId.IsEmpty()) {
        // The label of a network is the label element numbered one below its marker.
        const long number = std::wcstol(markerId.GetString(), nullptr, 0);
        const auto label = labels.find(Fmt(L"%i", static_cast<int>(number) - 1));
        if (label != labels.end()) network->label = label->second;
      }
      network->PLCopenXMLNetworkBuild(body, marker, symbols, module, errors);
      networks.AddTail(network.release());
    }
  } catch (const std::exception& failure) {
    CString reason;
    if (const auto* ld = dynamic_cast<const CPLCopenLD2Error*>(&failure)) reason = ld->reason;
    else if (const auto* xml = dynamic_cast<const CXMLException*>(&failure)) reason = xml->Description();
    else reason = CString(failure.what());
    while (networks.GetCount() > before) delete networks.RemoveTail();
    if (errors != nullptr) {
      InstallMessages(errors);
      errors->AddError(kErrBodyNotConverted, L'L', nullptr, markerId.IsEmpty() ? L"?" : markerId.GetString(),
                       reason.GetString());
    }
    return false;
  }
  return true;
}
