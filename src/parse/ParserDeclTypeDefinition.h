#pragma once
// Syntax tree nodes of type declarations: STRUCT and enumeration definitions,
// typedefs and subranges.

#include <string>

#include "parse/ParserDeclComponent.h"

namespace parser {

class CParserDeclUserDataDefinition : public CParserDeclComponent {
 public:
  enum Type : int { UDT_STRUCT = 0, UDT_ENUM = 1 };
  CParserDeclUserDataDefinition(const std::string& name, Type type, bool overlapped,
                                CParserDeclDescription* description)
      : name_(name), description_(description), type_(type), overlapped_(overlapped) {}
  std::string ToString() const override;

  const std::string& GetName() const { return name_; }
  Type GetType() const { return type_; }
  bool IsOverlapped() const { return overlapped_; }
  CParserDeclDescription* GetDescription() const { return description_; }
  // Base type of an enumeration; null for a STRUCT.
  CParserDeclElemType* GetBaseType() const { return baseType_; }
  void SetBaseType(CParserDeclElemType* type) { baseType_ = type; }
  // The block of members or enumeration elements; null when there are none.
  CParserDeclVarBlock* GetElements() const { return elements_; }
  void SetElements(CParserDeclVarBlock* block) { elements_ = block; }

 private:
  std::string name_;
  CParserDeclDescription* description_;
  Type type_;
  bool overlapped_;
  CParserDeclElemType* baseType_ = nullptr;
  CParserDeclVarBlock* elements_ = nullptr;
};

class CParserDeclUserTypeDef : public CParserDeclComponent {
 public:
  CParserDeclUserTypeDef(const std::string& name, CParserDeclType* type, CParserInitComponent* init,
                         CParserDeclDescription* description)
      : description_(description), init_(init), type_(type), name_(name) {}
  std::string ToString() const override { return "TYPEDEF " + name_; }

  const std::string& GetName() const { return name_; }
  CParserDeclType* GetType() const { return type_; }
  CParserInitComponent* GetInit() const { return init_; }
  // Reports an internal error and gives null when the node has no description.
  CParserDeclDescription* GetDescription() const;

 private:
  CParserDeclDescription* description_;
  CParserInitComponent* init_;
  CParserDeclType* type_;
  std::string name_;
};

class CParserDeclUserSubrange : public CParserDeclComponent {
 public:
  CParserDeclUserSubrange(const std::string& name, CParserDeclType* type, const std::string& lower,
                          const std::string& upper, CParserDeclDescription* description)
      : description_(description), lowerBound_(lower), upperBound_(upper), baseType_(type), name_(name) {}
  std::string ToString() const override { return "SUBRANGE " + name_; }

  const std::string& GetName() const { return name_; }
  CParserDeclType* GetType() const { return baseType_; }
  const std::string& GetLowerBound() const { return lowerBound_; }
  const std::string& GetUpperBound() const { return upperBound_; }
  // Reports an internal error and gives null when the node has no description.
  CParserDeclDescription* GetDescription() const;

 private:
  CParserDeclDescription* description_;
  std::string lowerBound_;
  std::string upperBound_;
  CParserDeclType* baseType_;
  std::string name_;
};

}  // namespace parser
