/*
 * Each node reports its kind and hands itself to the matching Visit method of a visitor, so code
 * that walks the tree needs no type switch of its own. The nodes do not descend by themselves: a
 * visitor that wants the nested components must call Accept on them. Structures and arrays hold
 * plain pointers to their components, which must therefore outlive the node.
 */
#pragma once
// Initial-value tree: single values, structure initialisers with named members
// and array initialisers with repeat counts, walked with CParserInitVisitor.

#include <string>
#include <utility>
#include <vector>

#include "parse/ParserDeclComponent.h"

namespace parser {

class CParserInitVisitor;
class CParserInitVariable;
class CParserInitStruct;
class CParserInitArray;

// The kind passed by the derived constructor must match the class, because callers test GetKind
// before a dynamic_cast to the concrete type.
class CParserInitComponent : public CParserDeclComponent {
 public:
  enum Kind : int { INITKIND_STRUCT = 0, INITKIND_ARRAY = 1, INITKIND_VARIABLE = 2 };
  explicit CParserInitComponent(Kind kind) : kind_(kind) {}
  // Copying a structure or array copies its pointers only, so the copy shares the nested
  // components with the original.
  CParserInitComponent(const CParserInitComponent&) = default;
  std::string ToString() const override = 0;
  virtual Kind GetKind() const { return kind_; }
  virtual void Accept(CParserInitVisitor& visitor) const = 0;

 private:
  Kind kind_;
};

// Declared before the concrete nodes because their inline Accept bodies call these methods and
// need the complete class.
class CParserInitVisitor {
 public:
  virtual ~CParserInitVisitor() = default;
  virtual void VisitVariable(const CParserInitVariable& node) = 0;
  virtual void VisitStruct(const CParserInitStruct& node) = 0;
  virtual void VisitArray(const CParserInitArray& node) = 0;

 protected:
  CParserInitVisitor() = default;
};

class CParserInitVariable : public CParserInitComponent {
 public:
  enum Type : int {
    INITVAR_BOOL = 0, INITVAR_REAL, INITVAR_INT, INITVAR_BIN, INITVAR_OCT, INITVAR_HEX, INITVAR_STRING,
    INITVAR_WSTRING, INITVAR_ADDRESS, INITVAR_IDENT, INITVAR_TYPED, INITVAR_TIME, INITVAR_LTIME, INITVAR_DATE,
    INITVAR_LDATE, INITVAR_DT, INITVAR_LDT, INITVAR_TOD, INITVAR_LTOD, INITVAR_EXPR
  };
  CParserInitVariable(const std::string& value, Type type)
      : CParserInitComponent(INITKIND_VARIABLE), value_(value), type_(type) {}
  std::string ToString() const override { return value_; }
  void Accept(CParserInitVisitor& visitor) const override { visitor.VisitVariable(*this); }
  const std::string& GetValue() const { return value_; }
  Type GetType() const { return type_; }

 private:
  // The literal or name stays text; nothing here checks that it agrees with type_.
  std::string value_;
  Type type_;
};

class CParserInitStruct : public CParserInitComponent {
 public:
  using Member = std::pair<std::string, CParserInitComponent*>;
  CParserInitStruct() : CParserInitComponent(INITKIND_STRUCT) {}
  std::string ToString() const override;
  void Accept(CParserInitVisitor& visitor) const override { visitor.VisitStruct(*this); }
  // Appends the member; names are not checked.
  void AddMember(const std::string& name, CParserInitComponent* component) { members_.emplace_back(name, component); }
  const std::vector<Member>& GetMembers() const { return members_; }
  std::size_t Size() const { return members_.size(); }

 private:
  // Members keep the order in which they were added, and a repeated name is kept as a further
  // entry.
  std::vector<Member> members_;
};

class CParserInitArray : public CParserInitComponent {
 public:
  using Element = std::pair<std::string, CParserInitComponent*>;  // multiplicity text, component
  CParserInitArray() : CParserInitComponent(INITKIND_ARRAY) {}
  std::string ToString() const override;
  void Accept(CParserInitVisitor& visitor) const override { visitor.VisitArray(*this); }
  // Throws CParserException "Invalid multiplicity" (16389) for an empty or "0" count.
  void AddElement(const std::string& multiplicity, CParserInitComponent* component);
  // An element without repeat count; throws "Cannot parse identifier" (16389)
  // when the component is itself an array initialiser of exactly one element.
  void AddElement(CParserInitComponent* component);
  const std::vector<Element>& GetElements() const { return elements_; }
  std::size_t Size() const { return elements_.size(); }

 private:
  // The count is text because it may be a symbolic name, whose value is not known while the tree
  // is built.
  std::vector<Element> elements_;
};

}  // namespace parser
