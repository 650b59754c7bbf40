#include "parse/ParserDeclFactory.h"

#include <algorithm>

namespace parser {

CParserDeclFactory::~CParserDeclFactory() { Reset(); }

// Node destructors must not delete the nodes they point to, since those are in nodes_ too and
// would be deleted twice. Results still held by callers dangle after this call.
void CParserDeclFactory::Reset() {
  for (CParserDeclComponent* node : nodes_) delete node;
  // Without this, the destructor or a second Reset would delete the same nodes again.
  nodes_.clear();
}

CParserDeclElemType* CParserDeclFactory::MkParserElemType(CParserDeclElemType::Type type, const std::string& size) {
  return Store(new CParserDeclElemType(type, size));
}

CParserDeclElemType* CParserDeclFactory::MkParserElemType(CParserDeclElemType::Type type) {
  const bool isString = type == CParserDeclElemType::ELEM_STRING || type == CParserDeclElemType::ELEM_WSTRING;
  // Sizes are passed as text, so the default number is turned into digits before the two-argument
  // overload stores the node.
  return MkParserElemType(type, isString ? std::to_string(CParserDeclElemType::DEFAULT_IEC_STRING_SIZE) : std::string());
}

CParserDeclArrayType<3>* CParserDeclFactory::MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                                               const std::string& upper1) {
  // The node type is made for three dimensions whatever the count used; this overload sets slot 0
  // and leaves slots 1 and 2 as constructed.
  auto* array = Store(new CParserDeclArrayType<3>(element));
  array->SetBounds(0, lower1, upper1);
  return array;
}

CParserDeclArrayType<3>* CParserDeclFactory::MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                                               const std::string& upper1, const std::string& lower2,
                                                               const std::string& upper2) {
  // The one-dimension overload has already stored the node; storing it again here would make Reset
  // delete it twice. Bounds "1", "10", "0", "3" give slot 0 the range 1 to 10 and slot 1 the range
  // 0 to 3.
  auto* array = MkParserArrayType(element, lower1, upper1);
  array->SetBounds(1, lower2, upper2);
  return array;
}

CParserDeclArrayType<3>* CParserDeclFactory::MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                                               const std::string& upper1, const std::string& lower2,
                                                               const std::string& upper2, const std::string& lower3,
                                                               const std::string& upper3) {
  auto* array = MkParserArrayType(element, lower1, upper1, lower2, upper2);
  // Slots 0 and 1 are already set by the two-dimension overload, so only the third pair is left.
  array->SetBounds(2, lower3, upper3);
  return array;
}

CParserDeclUserType* CParserDeclFactory::MkParserUserType(const std::string& name) {
  return Store(new CParserDeclUserType(name));
}

CParserDeclPointerType* CParserDeclFactory::MkParserPointerType(CParserDeclType* pointed, std::string size) {
  return Store(new CParserDeclPointerType(pointed, std::move(size)));
}

CParserDeclReferenceType* CParserDeclFactory::MkParserReferenceType(CParserDeclType* referenced, bool refTo,
                                                                    std::string size) {
  return Store(new CParserDeclReferenceType(referenced, refTo, std::move(size)));
}

CParserDeclMapping* CParserDeclFactory::MkParserMapping(const std::string& text) {
  return Store(new CParserDeclMapping(text));
}

CParserDeclVariable* CParserDeclFactory::MkParserVariable(const std::string& name, CParserDeclMapping* mapping,
                                                          CParserDeclType* type, CParserInitComponent* init,
                                                          CParserDeclDescription* description) {
  // The constructor takes its arguments in another order than this function: mapping and init move
  // behind description.
  return Store(new CParserDeclVariable(name, type, description, mapping, init));
}

CParserDeclDescription* CParserDeclFactory::MkParserDescription(const std::string& text, Option option) {
  if (option == DESC_PRAGMA) {
    std::string stripped = text;
    // Every double quote goes, inner ones too, so "a"b" becomes ab. remove shifts the kept
    // characters forward and erase cuts off the leftover tail.
    stripped.erase(std::remove(stripped.begin(), stripped.end(), '"'), stripped.end());
    return Store(new CParserDeclDescription(stripped));
  }
  return Store(new CParserDeclDescription(text));
}

CParserDeclVariableList* CParserDeclFactory::MkParserVariableList() { return Store(new CParserDeclVariableList()); }

CParserDeclVarBlock* CParserDeclFactory::MkParserDeclVarGroup(CParserDeclVariableList* list, uint32_t attributes) {
  return Store(new CParserDeclVarBlock(list, attributes));
}

CParserDeclPou* CParserDeclFactory::MkParserDeclPou(const std::string& name, CParserDeclPou::Type type,
                                                    CParserDeclDescription* description) {
  return Store(new CParserDeclPou(name, type, description));
}

// The base type and the element block start as null and are set afterwards, the block through
// CParserDeclarationHelper::SetElements.
CParserDeclUserDataDefinition* CParserDeclFactory::MkParserDeclUserDataDefinition(
    const std::string& name, CParserDeclUserDataDefinition::Type type, bool overlapped,
    CParserDeclDescription* description) {
  return Store(new CParserDeclUserDataDefinition(name, type, overlapped, description));
}

// A null description is accepted here but reported as an internal error once GetDescription is
// called on the node.
CParserDeclUserTypeDef* CParserDeclFactory::MkParserDeclUserTypeDef(const std::string& name, CParserDeclType* type,
                                                                    CParserInitComponent* init,
                                                                    CParserDeclDescription* description) {
  return Store(new CParserDeclUserTypeDef(name, type, init, description));
}

// The bounds are passed on as text; neither their form nor their order is checked here.
CParserDeclUserSubrange* CParserDeclFactory::MkParserDeclSubrange(const std::string& name, CParserDeclType* type,
                                                                  const std::string& lower, const std::string& upper,
                                                                  CParserDeclDescription* description) {
  return Store(new CParserDeclUserSubrange(name, type, lower, upper, description));
}

CParserInitVariable* CParserDeclFactory::MkParserInitVariable(const std::string& text,
                                                              CParserInitVariable::Type type) {
  return Store(new CParserInitVariable(text, type));
}

CParserInitStruct* CParserDeclFactory::MkParserInitStruct() { return Store(new CParserInitStruct()); }

CParserInitArray* CParserDeclFactory::MkParserInitArray() { return Store(new CParserInitArray()); }

}  // namespace parser
