/*
 * Declares the owner of the syntax tree nodes: callers get plain pointers from the Mk functions,
 * link nodes with them and never delete them. Each node passes through Store into nodes_, which
 * Reset empties. A failed parse leaves the nodes it had made in the factory too, so a factory used
 * for many parses grows until Reset is called.
 */
#pragma once
// Creates and owns every node of the declaration and initial-value trees.
// All nodes of all parses made with one factory live until Reset or destruction.

#include <memory>
#include <string>
#include <vector>

#include "parse/ParserDeclComponent.h"
#include "parse/ParserDeclTypeDefinition.h"
#include "parse/ParserInitArray.h"

namespace parser {

class CParserDeclFactory {
 public:
  // Chooses how MkParserDescription treats its text: DESC_PRAGMA removes the double quotes,
  // DESC_PLAIN keeps the text unchanged.
  enum Option : int { DESC_PLAIN = 0, DESC_PRAGMA = 1 };

  CParserDeclFactory() = default;
  // Copying is deleted because two factories holding the same pointers would both delete them.
  CParserDeclFactory(const CParserDeclFactory&) = delete;
  CParserDeclFactory& operator=(const CParserDeclFactory&) = delete;
  ~CParserDeclFactory();

  // Deletes every node made so far; the factory can be used again.
  void Reset();
  // Counts the nodes of all parses since the last Reset, failed ones included, not just those of
  // the latest tree.
  std::size_t GetNodeCount() const { return nodes_.size(); }

  CParserDeclElemType* MkParserElemType(CParserDeclElemType::Type type, const std::string& size);
  // STRING and WSTRING get the default size "32", other types an empty size.
  CParserDeclElemType* MkParserElemType(CParserDeclElemType::Type type);
  // One, two or three pairs of bounds select the overload; the result type is the same for all, so
  // it does not tell how many dimensions are in use.
  CParserDeclArrayType<3>* MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                             const std::string& upper1);
  CParserDeclArrayType<3>* MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                             const std::string& upper1, const std::string& lower2,
                                             const std::string& upper2);
  CParserDeclArrayType<3>* MkParserArrayType(CParserDeclType* element, const std::string& lower1,
                                             const std::string& upper1, const std::string& lower2,
                                             const std::string& upper2, const std::string& lower3,
                                             const std::string& upper3);
  CParserDeclUserType* MkParserUserType(const std::string& name);
  CParserDeclPointerType* MkParserPointerType(CParserDeclType* pointed, std::string size);
  CParserDeclReferenceType* MkParserReferenceType(CParserDeclType* referenced, bool refTo, std::string size);
  CParserDeclMapping* MkParserMapping(const std::string& text);
  CParserDeclVariable* MkParserVariable(const std::string& name, CParserDeclMapping* mapping, CParserDeclType* type,
                                        CParserInitComponent* init, CParserDeclDescription* description);
  CParserDeclDescription* MkParserDescription(const std::string& text, Option option);
  CParserDeclVariableList* MkParserVariableList();
  CParserDeclVarBlock* MkParserDeclVarGroup(CParserDeclVariableList* list, uint32_t attributes);
  CParserDeclPou* MkParserDeclPou(const std::string& name, CParserDeclPou::Type type,
                                  CParserDeclDescription* description);
  CParserDeclUserDataDefinition* MkParserDeclUserDataDefinition(const std::string& name,
                                                                CParserDeclUserDataDefinition::Type type,
                                                                bool overlapped, CParserDeclDescription* description);
  CParserDeclUserTypeDef* MkParserDeclUserTypeDef(const std::string& name, CParserDeclType* type,
                                                  CParserInitComponent* init, CParserDeclDescription* description);
  CParserDeclUserSubrange* MkParserDeclSubrange(const std::string& name, CParserDeclType* type,
                                                const std::string& lower, const std::string& upper,
                                                CParserDeclDescription* description);
  CParserInitVariable* MkParserInitVariable(const std::string& text, CParserInitVariable::Type type);
  CParserInitStruct* MkParserInitStruct();
  CParserInitArray* MkParserInitArray();

 private:
  // Takes ownership of a node fresh from new and returns it with its own type, so callers need no
  // cast. A node must be passed once only, since every entry is deleted.
  template <class T>
  T* Store(T* node) {
    // If push_back throws for lack of memory, the guard deletes the node; release comes
    // afterwards, when nodes_ has taken over.
    std::unique_ptr<T> guard(node);
    nodes_.push_back(node);
    return guard.release();
  }

  // Holds the nodes in order of creation. Deletion goes through this base pointer, so
  // CParserDeclComponent needs a virtual destructor.
  std::vector<CParserDeclComponent*> nodes_;
};

}  // namespace parser
