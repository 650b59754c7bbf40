#pragma once
// Import of PLCopen XML (TC6) ladder bodies into LD2: the graph nodes made
// from the elements of one network, and the reduction of each rung's
// connection graph into series (AND) and parallel (OR) trees, with shared left
// parts split off into tmpVar assignments.
//
// Every element of a network that takes part in the logic becomes a node keyed
// by its localId; a node names the nodes on its left through `inputs` (0 is the
// left power rail). The nodes live for the build of one network only.
//
// Ownership: the network build's node map owns the element nodes; the groups
// (AND and OR nodes) that the reduction creates belong to the context's group
// store and are freed with it, so a group may be dropped from a tree at any
// point without a leak. A node owns the copies in its `ownedNodes`.
//
// Bad input never crashes the import: a reference to no node of the network,
// a missing child, a cycle, a rung beyond the limits or a failed consistency
// check throws CPLCopenLD2Error, which the body import reports.

#include <map>
#include <memory>
#include <vector>

#include "ld2/PlcLD2Objects.h"
#include "platform/CString.h"
#include "platform/XMLDocument.h"

class CPlcModuleSymbols;
class CPlcModule;
class CPlcErrors;
class CPLCopen_Object;
class CPLCopen_Operation;

enum PLCopenNodeKind : int {
  PLCOPEN_JUMP = 1,
  PLCOPEN_RETURN = 2,
  PLCOPEN_COIL = 3,
  PLCOPEN_VARIABLE = 4,
  PLCOPEN_CONTACT = 5,
  PLCOPEN_OR = 6,
  PLCOPEN_AND = 7,
  PLCOPEN_BLOCK = 8,
  PLCOPEN_PIN = 9,
};

enum PLCopenEdge : int {
  PLCOPEN_EDGE_NONE = 0,
  PLCOPEN_EDGE_RISING = 1,
  PLCOPEN_EDGE_FALLING = 2,
};

enum PLCopenStorage : int {
  PLCOPEN_STORAGE_NONE = 0,
  PLCOPEN_STORAGE_SET = 3,
  PLCOPEN_STORAGE_RESET = 4,
};

// Limits of one network import, far above real rungs.
inline constexpr int kPLCopenMaxDepth = 1024;        // nodes from the rail to an output
inline constexpr int kPLCopenMaxFanIn = 4096;        // connections into one point
inline constexpr long long kPLCopenMaxWork = 4000000;  // reduction steps per network
inline constexpr int kPLCopenMaxDepthCalls = 1000000;   // GetDepth calls of one walk
inline constexpr int kPLCopenMaxNesting = 512;       // nested tmpVar splits

// Why a network cannot be converted; `reason` names the element's localId.
class CPLCopenLD2Error : public std::exception {
 public:
  explicit CPLCopenLD2Error(const CString& reason);
  const char* what() const noexcept override { return what_.c_str(); }
  CString reason;

 private:
  std::string what_;
};

// The node map of one network: localId to node, ascending; owns the nodes.
using PLCopenNodeMap = std::map<int, CPLCopen_Object*>;
// The working list of the reduction: entries of nodes still to be joined to
// their left side.
using PLCopenChainList = std::vector<std::vector<CPLCopen_Object*>>;

// The node of a reference; throws CPLCopenLD2Error when the network has none.
CPLCopen_Object* PLCopenLookup(const PLCopenNodeMap& nodes, int ref, int referrer);

// Everything the reduction hands through unchanged: the network's id counter,
// node map and assignments, the assignment being built, the symbols, module
// and errors for the boxes, and the store and budget of the network build.
struct CPLCopen_Context {
  int* idCounter = nullptr;
  PLCopenNodeMap* nodes = nullptr;
  LD2ObjectList* assignments = nullptr;
  CPlcLD2Assignment* assignment = nullptr;
  CPlcModuleSymbols* symbols = nullptr;
  CPlcModule* module = nullptr;
  CPlcErrors* errors = nullptr;
  std::vector<std::unique_ptr<CPLCopen_Object>>* groups = nullptr;
  long long* work = nullptr;
  // The nodes whose visitCount is not 0: resetting them resets the whole map.
  std::vector<CPLCopen_Object*>* visited = nullptr;
  int nesting = 0;

  // Counts one step of the reduction; throws when the network's budget is spent.
  void Step(int referrer) const;
  // A new AND or OR group with the next id of the counter, kept in the store.
  CPLCopen_Operation* NewGroup(int kind) const;
  CPLCopen_Context WithAssignment(CPlcLD2Assignment* other) const {
    CPLCopen_Context copy = *this;
    copy.assignment = other;
    return copy;
  }
};

class CPLCopen_Object {
 public:
  CPLCopen_Object() = default;
  // Copies every field except `ownedNodes`, which the copy starts empty.
  CPLCopen_Object(const CPLCopen_Object& other);
  CPLCopen_Object& operator=(const CPLCopen_Object& other);
  virtual ~CPLCopen_Object();

  // Counts calls in `counter` and returns the count reached at the first
  // input on the rail or at a block; `depth` keeps the largest result.
  virtual int GetDepth(int& counter, PLCopenNodeMap& nodes);
  virtual CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                        CPlcErrors* errors) = 0;
  virtual CPlcLD2Object* CreateLD2Output() = 0;
  virtual void AddOperand(CPLCopen_Object* node) {}
  virtual void NormalizeOperands() {}
  virtual bool IsFedByLeftRail() const;

  // The LD2 contact or coil type: negation, then edge, then storage (a
  // contact leaves storage out: it is a coil attribute).
  int LD2Type(bool withStorage = true) const;
  // The first input reference, or -1 when the node has none.
  int FirstInput() const { return inputs.empty() ? -1 : inputs.front(); }
  bool IsOutputKind() const { return kind == PLCOPEN_COIL || kind == PLCOPEN_JUMP || kind == PLCOPEN_RETURN; }
  bool IsGroup() const { return kind == PLCOPEN_AND || kind == PLCOPEN_OR; }
  CString IdText() const;

  // Reading steps shared by the constructors.
  static CString ReadAttribute(const CXMLElement& element, const wchar_t* name);
  static int ReadNumber(const CXMLElement& element, const wchar_t* name);
  static bool ReadFlag(const CXMLElement& element, const wchar_t* name);
  // The text of a required child; throws when the element has none.
  static CString ReadChildText(const CXMLElement& element, const wchar_t* path, int localId, const wchar_t* what);
  static std::vector<int> ReadConnections(const CXMLElement& element);
  void ReadEdgeAttribute(const CXMLElement& element);
  void ReadStorageAttribute(const CXMLElement& element);

  int localId = 0;
  CString text;
  int kind = 0;
  bool negated = false;
  int edge = PLCOPEN_EDGE_NONE;
  int storage = PLCOPEN_STORAGE_NONE;
  std::vector<int> inputs;
  std::vector<int> successors;
  CPLCopen_Operation* parentGroup = nullptr;
  int visitCount = 0;
  int depth = 0;
  bool fedByLeftRail = false;
  bool isOutput = false;
  bool notOutputCandidate = false;
  int splitMark = 0;
  int tmpVarNumber = 0;
  std::vector<CPLCopen_Object*> ownedNodes;
};

class CPLCopen_Contact : public CPLCopen_Object {
 public:
  CPLCopen_Contact() { kind = PLCOPEN_CONTACT; }
  explicit CPLCopen_Contact(const CXMLElement& element);
  // A copy of any node made by a stuck reduction; it keeps the node's kind.
  explicit CPLCopen_Contact(const CPLCopen_Object& other) : CPLCopen_Object(other) {}

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                CPlcErrors* errors) override;
  CPlcLD2Object* CreateLD2Output() override { return nullptr; }
};

class CPLCopen_Coil : public CPLCopen_Object {
 public:
  // The temporary coil that ends a rung without coil.
  CPLCopen_Coil() {
    kind = PLCOPEN_COIL;
    isOutput = true;
  }
  explicit CPLCopen_Coil(const CXMLElement& element);

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object*, CPlcModuleSymbols*, CPlcModule*, CPlcErrors*) override {
    return nullptr;
  }
  CPlcLD2Object* CreateLD2Output() override;
};

class CPLCopen_Return : public CPLCopen_Object {
 public:
  explicit CPLCopen_Return(const CXMLElement& element);

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object*, CPlcModuleSymbols*, CPlcModule*, CPlcErrors*) override {
    return nullptr;
  }
  CPlcLD2Object* CreateLD2Output() override;
};

class CPLCopen_Jump : public CPLCopen_Object {
 public:
  explicit CPLCopen_Jump(const CXMLElement& element);

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object*, CPlcModuleSymbols*, CPlcModule*, CPlcErrors*) override {
    return nullptr;
  }
  CPlcLD2Object* CreateLD2Output() override;
};

class CPLCopen_Variable : public CPLCopen_Object {
 public:
  // A variable made from an expression text (a block pin's expression).
  explicit CPLCopen_Variable(const CString& expression);
  explicit CPLCopen_Variable(const CXMLElement& element);

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                CPlcErrors* errors) override;
  CPlcLD2Object* CreateLD2Output() override { return nullptr; }
};

// Base of the AND and OR groups. The operands are not owned (see the file
// comment): element nodes belong to the node map, groups to the store.
class CPLCopen_Operation : public CPLCopen_Object {
 public:
  void AddOperand(CPLCopen_Object* node) override;
  void NormalizeOperands() override;
  CPlcLD2Object* CreateLD2Output() override { return nullptr; }

  std::vector<CPLCopen_Object*> operands;

 protected:
  // Fills the LD2 AND or OR from the operands, merging operands of its own kind.
  void FillLD2Operands(CPlcLD2Object* target, LD2ObjectList& list, int ld2Kind, CPlcModuleSymbols* symbols,
                       CPlcModule* module, CPlcErrors* errors);
};

class CPLCopen_AND : public CPLCopen_Operation {
 public:
  explicit CPLCopen_AND(int id) {
    localId = id;
    kind = PLCOPEN_AND;
  }
  // Reverses the operands into rail-to-coil order, then recurses.
  void NormalizeOperands() override;
  CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                CPlcErrors* errors) override;
};

class CPLCopen_OR : public CPLCopen_Operation {
 public:
  explicit CPLCopen_OR(int id) {
    localId = id;
    kind = PLCOPEN_OR;
  }
  CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                CPlcErrors* errors) override;
};

// One input or output variable of a block.
class CPLCopen_Pin : public CPLCopen_Object {
 public:
  // An expression element gives the pin an expression variable when its text is not empty.
  CPLCopen_Pin(const CString& name, const std::vector<int>& refs, const CXMLElement* expressionElement,
               bool lineOutput);

  CPlcLD2Object* CreateLD2Input(CPlcLD2Object*, CPlcModuleSymbols*, CPlcModule*, CPlcErrors*) override {
    return nullptr;
  }
  CPlcLD2Object* CreateLD2Output() override { return nullptr; }

  bool needsReduction = false;
  CPLCopen_Object* reducedInput = nullptr;  // a node of the map or a group of the store
  bool lineOutput = false;
  CPLCopen_Object* source = nullptr;  // not owned
  std::unique_ptr<CPLCopen_Variable> expression;
};

// A function block, function, operator or program call.
class CPLCopen_Block : public CPLCopen_Object {
 public:
  explicit CPLCopen_Block(const CXMLElement& element);

  int GetDepth(int& counter, PLCopenNodeMap& nodes) override;
  // The LD2 box of the called unit, with its pins named and typed after it.
  CPlcLD2Object* CreateLD2Input(CPlcLD2Object* parent, CPlcModuleSymbols* symbols, CPlcModule* module,
                                CPlcErrors* errors) override;
  CPlcLD2Object* CreateLD2Output() override { return nullptr; }
  bool IsFedByLeftRail() const override;

  void AddInputPin(const CString& name, const std::vector<int>& refs, const CXMLElement& variable);
  void AddOutputPin(const CString& name, const CXMLElement* expression, const CXMLElement& variable,
                    bool noExpression);
  // Reduces the logic feeding each input pin; null when the rung moved into a tmpVar split.
  CPLCopen_Object* ReduceInputs(const CPLCopen_Context& ctx, CPLCopen_Object* outputNode, bool diverging);

  // The first reference of the first input pin, or -1.
  int FirstPinInput() const;
  // Every reference of the input pins, in order.
  std::vector<int> PinInputs() const;

  CString instanceName;
  std::vector<std::unique_ptr<CPLCopen_Pin>> inputPins;
  std::vector<std::unique_ptr<CPLCopen_Pin>> outputPins;
};

// ---- the reduction ---------------------------------------------------------

// The input tree of the rung that ends in the output node x, or null.
CPLCopen_Object* BuildRungInput(CPLCopen_Object* x, const CPLCopen_Context& ctx);
CPLCopen_Object* ReduceLDGraph(const PLCopenChainList& chains, const CPLCopen_Context& ctx, bool noBranch,
                               CPLCopen_Object* root, bool diverging, bool last);
// Whether the node's successors lead to more than one output element.
bool HasDivergingOutputs(const CPLCopen_Object* node, const CPLCopen_Context& ctx);
// The AND group that holds the node, made when needed.
CPLCopen_Operation* WrapInSeries(CPLCopen_Object* node, const CPLCopen_Context& ctx);
// The group that holds exactly the listed nodes, an OR made when needed.
CPLCopen_Operation* WrapInParallel(const std::vector<int>& ids, const CPLCopen_Context& ctx);
// Whether the operands of the group match the listed nodes; `collected` gets
// the matching operands at the top level.
bool CollectMatchingOperands(const CPLCopen_Operation* group, const std::vector<int>& ids, bool top,
                             std::vector<CPLCopen_Object*>& collected, const CPLCopen_Context& ctx);
// Every entry of two or more nodes replaced by one entry per node.
PLCopenChainList SplitChains(const PLCopenChainList& chains);
// The OR tree for the inputs of a node that joins several branches, or null.
CPLCopen_Object* ReduceParallelBranches(CPLCopen_Object* node, const CPLCopen_Context& ctx);
// Moves the left part shared with other assignments into a tmpVar assignment.
void SplitAtTmpVar(const PLCopenChainList& chains, const CPLCopen_Context& ctx, bool startAtPredecessor);
