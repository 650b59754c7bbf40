/*
 * Models declarations as a tree of small nodes: a variable points to its type, comment, location
 * and initial value, a list gathers variables, and a block adds attribute bits to a list. Children
 * are passed to the constructors, so the tree grows from the leaves up; positions, the link back
 * to the block and several flags are set afterwards. The links are plain pointers and no node
 * deletes another, so they are valid only as long as the factory keeps the nodes.
 */
#pragma once
// Syntax tree of one IEC declaration text. Every node is created and owned by
// a CParserDeclFactory; nodes only point at each other. Texts are UTF-8 and
// positions count bytes of the parsed UTF-8 text.

#include <cstdint>
#include <string>
#include <vector>

namespace parser {

// Declared ahead because a variable points back to its block, whose class comes further down.
class CParserDeclVarBlock;
class CParserDeclMapping;
class CParserDeclDescription;
class CParserInitComponent;

// Copying a node is shallow: the copy points at the same children as the source. The virtual
// destructor lets an owner delete any node through a pointer to this base.
class CParserDeclComponent {
 public:
  CParserDeclComponent() = default;
  CParserDeclComponent(const CParserDeclComponent&) = default;
  CParserDeclComponent& operator=(const CParserDeclComponent&) = default;
  virtual ~CParserDeclComponent() = default;
  virtual std::string ToString() const = 0;

  uint32_t GetLine() const { return line_; }
  void SetLine(uint32_t line) { line_ = line; }
  uint32_t GetColumn() const { return column_; }
  void SetColumn(uint32_t column) { column_ = column; }
  uint32_t GetAbsolutePosition() const { return absolutePosition_; }
  void SetAbsolutePosition(uint32_t position) { absolutePosition_ = position; }
  uint32_t GetLastAbsolutePosition() const { return lastAbsolutePosition_; }
  void SetLastAbsolutePosition(uint32_t position) { lastAbsolutePosition_ = position; }

 private:
  // Constructors of derived nodes take no position, so all four values stay 0 until the setters
  // are called; 0 can therefore also mean "not set".
  uint32_t line_ = 0;
  uint32_t column_ = 0;
  uint32_t absolutePosition_ = 0;
  uint32_t lastAbsolutePosition_ = 0;
};

class CParserDeclType : public CParserDeclComponent {
 public:
  // Tells which derived class a type node is, so that a caller can choose the cast. For CAT_ARRAY
  // that is not enough: the array class is a template, and the cast also needs the N the node was
  // created with.
  enum Category : int { CAT_ELEMENTARY = 0, CAT_ARRAY = 1, CAT_USER = 2, CAT_POINTER = 3, CAT_REFERENCE = 4 };
  explicit CParserDeclType(Category category) : category_(category) {}
  Category GetCategory() const { return category_; }

 private:
  // Chosen by the derived class in its constructor; there is no setter, since it must agree with
  // the real class of the node.
  Category category_;
};

class CParserDeclElemType : public CParserDeclType {
 public:
  // The parser's own numbering of the elementary types.
  enum Type : int {
    // The values run without gaps from 0 to 31 and index the keyword table behind TypeText, so a
    // new type must go to the same place in both. Long and short spellings have separate numbers,
    // such as TIME_OF_DAY 19 and TOD 21; a test for one kind of value has to check both.
    ELEM_UNDEF = 0, ELEM_SINT, ELEM_INT, ELEM_DINT, ELEM_LINT, ELEM_USINT, ELEM_UINT, ELEM_UDINT, ELEM_ULINT,
    ELEM_REAL, ELEM_LREAL, ELEM_STRING, ELEM_WSTRING, ELEM_CHAR, ELEM_WCHAR, ELEM_TIME, ELEM_LTIME, ELEM_DATE,
    ELEM_LDATE, ELEM_TIME_OF_DAY, ELEM_LTIME_OF_DAY, ELEM_TOD, ELEM_LTOD, ELEM_DATE_AND_TIME, ELEM_DT,
    ELEM_LDATE_AND_TIME, ELEM_LDT, ELEM_BOOL, ELEM_BYTE, ELEM_WORD, ELEM_DWORD, ELEM_LWORD
  };
  static constexpr unsigned DEFAULT_IEC_STRING_SIZE = 32;

  // The size is kept as text and is not evaluated here. An empty size stays empty;
  // DEFAULT_IEC_STRING_SIZE is not filled in, so a reader must handle that case.
  CParserDeclElemType(Type type, const std::string& stringSize)
      : CParserDeclType(CAT_ELEMENTARY), type_(type), stringSize_(stringSize) {}
  CParserDeclElemType(const CParserDeclElemType&) = default;
  CParserDeclElemType& operator=(const CParserDeclElemType&) = default;
  // A moved-from node keeps its type and positions; its size becomes empty.
  CParserDeclElemType(CParserDeclElemType&& other) noexcept;
  CParserDeclElemType& operator=(CParserDeclElemType&& other) noexcept;

  std::string ToString() const override;
  Type GetType() const { return type_; }
  void SetType(Type type) { type_ = type; }
  const std::string& GetStringSize() const { return stringSize_; }
  void SetStringSize(const std::string& size) { stringSize_ = size; }
  // CHAR and WCHAR do not count as string types here.
  bool IsStringType() const { return type_ == ELEM_STRING || type_ == ELEM_WSTRING; }

  // Keyword of a type value; empty for a value outside the table.
  static const char* TypeText(int type);

 private:
  Type type_;
  std::string stringSize_;
};

// N is the capacity, not the number of dimensions in use: each node holds N pairs of bounds, and
// the unused pairs stay empty. The bounds are texts and are not checked or compared here.
template <unsigned N>
class CParserDeclArrayType : public CParserDeclType {
 public:
  explicit CParserDeclArrayType(CParserDeclType* elementType) : CParserDeclType(CAT_ARRAY), elementType_(elementType) {}

  // Gives the text of the element type without the bounds: an array 1..10 of INT yields "INT".
  // Code that needs the dimensions must read them through the bound getters.
  std::string ToString() const override { return elementType_ ? elementType_->ToString() : std::string(); }
  CParserDeclType* GetElementType() const { return elementType_; }
  static constexpr unsigned GetMaxDimensions() { return N; }
  // Bounds of dimension index (0-based); empty for an unused dimension.
  const std::string& GetLowerBound(unsigned index) const { return index < N ? lower_[index] : empty_; }
  const std::string& GetUpperBound(unsigned index) const { return index < N ? upper_[index] : empty_; }
  // An index of N or more is ignored without a message, so a caller that must report too many
  // dimensions has to compare with GetMaxDimensions first.
  void SetBounds(unsigned index, const std::string& lower, const std::string& upper) {
    if (index < N) {
      lower_[index] = lower;
      upper_[index] = upper;
    }
  }
  // Number of leading dimensions with bounds.
  unsigned GetDimensionCount() const {
    // Counting stops at the first dimension where both bounds are empty; one bound is enough to
    // count. With bounds set at indexes 0 and 2 the result is 1, so dimensions must be filled from
    // 0 without gaps.
    unsigned count = 0;
    while (count < N && !(lower_[count].empty() && upper_[count].empty())) ++count;
    return count;
  }

 private:
  CParserDeclType* elementType_;
  std::string lower_[N];
  std::string upper_[N];
  // The bound getters return references, so an index out of range needs a string that outlives the
  // call.
  inline static const std::string empty_;
};

// Refers to a type by name alone; the name is not looked up here, and the node has no link to the
// type's definition.
class CParserDeclUserType : public CParserDeclType {
 public:
  explicit CParserDeclUserType(const std::string& name) : CParserDeclType(CAT_USER), typeName_(name) {}
  std::string ToString() const override { return typeName_; }
  const std::string& GetTypeName() const { return typeName_; }

 private:
  std::string typeName_;
};

class CParserDeclPointerType : public CParserDeclType {
 public:
  // The size is stored on the pointer node itself and is separate from any size held by the
  // pointed type; ToString prints this one. A null pointed type is accepted and prints as "@".
  CParserDeclPointerType(CParserDeclType* pointed, std::string size)
      : CParserDeclType(CAT_POINTER), pointedType_(pointed), stringSize_(std::move(size)) {}
  std::string ToString() const override;
  CParserDeclType* GetPointedType() const { return pointedType_; }
  const std::string& GetStringSize() const { return stringSize_; }

 private:
  CParserDeclType* pointedType_;
  std::string stringSize_;
};

class CParserDeclReferenceType : public CParserDeclType {
 public:
  CParserDeclReferenceType(CParserDeclType* referenced, bool refTo, std::string size)
      : CParserDeclType(CAT_REFERENCE), referencedType_(referenced), refTo_(refTo), stringSize_(std::move(size)) {}
  std::string ToString() const override;
  CParserDeclType* GetType() const { return referencedType_; }
  bool IsRefTo() const { return refTo_; }
  const std::string& GetStringSize() const { return stringSize_; }

 private:
  CParserDeclType* referencedType_;
  // Selects the spelling: true gives "REF_TO INT", false gives "INT^".
  bool refTo_;
  std::string stringSize_;
};

class CParserDeclDescription : public CParserDeclComponent {
 public:
  enum CommentStyle : int { COMMENT_IEC = 0, COMMENT_CPP = 1, COMMENT_C = 2 };
  explicit CParserDeclDescription(const std::string& text) : text_(text) {}
  std::string ToString() const override { return text_; }
  const std::string& GetText() const { return text_; }
  CommentStyle GetCommentStyle() const { return commentStyle_; }
  void SetCommentStyle(CommentStyle style) { commentStyle_ = style; }

 private:
  std::string text_;
  // The constructor takes just the text, so a comment in another style needs SetCommentStyle
  // afterwards.
  CommentStyle commentStyle_ = COMMENT_IEC;
};

class CParserDeclMapping : public CParserDeclComponent {
 public:
  explicit CParserDeclMapping(const std::string& text) : mapping_(text) {}
  std::string ToString() const override { return mapping_; }
  // The location text after AT, or "Auto" without AT.
  const std::string& GetMappingString() const { return mapping_; }
  bool IsAlias() const { return alias_; }
  void SetAlias(bool alias) { alias_ = alias; }

 private:
  std::string mapping_;
  // Not derived from the location text; it stays false until SetAlias is called.
  bool alias_ = false;
};

// Ties one name to the nodes that describe it. Name, type, description, mapping and initial value
// have no setters, so changing one of them means creating another node.
class CParserDeclVariable : public CParserDeclComponent {
 public:
  CParserDeclVariable(const std::string& name, CParserDeclType* type, CParserDeclDescription* description,
                      CParserDeclMapping* mapping, CParserInitComponent* init)
      : name_(name), type_(type), description_(description), mapping_(mapping), init_(init) {}
  std::string ToString() const override { return name_; }

  const std::string& GetName() const { return name_; }
  CParserDeclType* GetType() const { return type_; }
  CParserDeclDescription* GetDescription() const { return description_; }
  CParserDeclMapping* GetMapping() const { return mapping_; }
  CParserInitComponent* GetInit() const { return init_; }
  CParserDeclVarBlock* GetVarBlock() const { return varBlock_; }
  // Must be called separately for each variable: the block is constructed from a finished list,
  // and its constructor does not set this link.
  void SetVarBlock(CParserDeclVarBlock* block) { varBlock_ = block; }
  bool GetManyIdentifiers() const { return manyIdentifiers_; }
  void SetManyIdentifiers(bool many) { manyIdentifiers_ = many; }
  uint32_t GetIdentifierPosition() const { return identifierPosition_; }
  void SetIdentifierPosition(uint32_t index) { identifierPosition_ = index; }
  uint32_t GetRow() const { return row_; }
  void SetRow(uint32_t row) { row_ = row; }
  bool HasDescription() const { return description_ != nullptr; }
  // Tests the pointer alone. A mapping node may hold "Auto", so true does not prove that the
  // declaration had an AT location.
  bool HasMapping() const { return mapping_ != nullptr; }

 private:
  std::string name_;
  CParserDeclType* type_;
  CParserDeclDescription* description_;
  CParserDeclMapping* mapping_;
  CParserInitComponent* init_;
  // Null until SetVarBlock is called, so callers must test it before they ask for attributes.
  CParserDeclVarBlock* varBlock_ = nullptr;
  bool manyIdentifiers_ = false;
  uint32_t identifierPosition_ = 0;
  uint32_t row_ = 0;
};

class CParserDeclVariableList : public CParserDeclComponent {
 public:
  std::string ToString() const override;
  // Neither null nor a pointer already in the list is refused; a variable appended twice is listed
  // twice.
  void Append(CParserDeclVariable* variable) { variables_.push_back(variable); }
  void Append(const CParserDeclVariableList& other);
  std::size_t Size() const { return variables_.size(); }
  // The list must not be empty.
  CParserDeclVariable* Back() const { return variables_.back(); }
  // The list must not be empty. The last pointer is dropped, but the variable lives on with its
  // owner.
  void Pop() { variables_.pop_back(); }
  // Removes every occurrence of the pointer; the variable itself stays.
  void DeleteVariable(const CParserDeclVariable* variable);

  // Unchecked: the index must be below Size(). At returns null for an index out of range instead,
  // which looks the same as a stored null.
  CParserDeclVariable* operator[](std::size_t index) const { return variables_[index]; }
  CParserDeclVariable* At(std::size_t index) const { return index < variables_.size() ? variables_[index] : nullptr; }
  // The reference follows later changes of the list, but iterators do not survive them: Append may
  // reallocate and DeleteVariable shifts the entries. Do not change the list while looping over
  // it.
  const std::vector<CParserDeclVariable*>& GetVariables() const { return variables_; }
  std::vector<CParserDeclVariable*>::const_iterator begin() const { return variables_.begin(); }
  std::vector<CParserDeclVariable*>::const_iterator end() const { return variables_.end(); }

 private:
  std::vector<CParserDeclVariable*> variables_;
};

// Bits of a VAR block.
enum AttributeFlags : uint32_t {
  // Each value below is a single bit, so a block combines them: a constant global block has 16 + 8
  // = 24. ATTR_NONE has no bit and cannot be tested with HasAttribute, which returns false for it.
  ATTR_NONE = 0,
  ATTR_VAR_INPUT = 1,
  ATTR_VAR_OUTPUT = 2,
  ATTR_RETAIN = 4,
  ATTR_CONSTANT = 8,
  ATTR_VAR_GLOBAL = 16,
  ATTR_VAR_EXTERNAL = 32,
  ATTR_VAR_TEMP = 64,
  // A plain VAR has its own bit, which keeps it distinct from a block without attributes.
  ATTR_VAR = 128,
  ATTR_VAR_IN_OUT = 256,
  ATTR_RESULT = 512,           // result block of a FUNCTION or METHOD header with a result type
  ATTR_RESULT_DEFAULT = 1024,  // result block of a header without a result type
};

class CParserDeclVarBlock : public CParserDeclComponent {
 public:
  CParserDeclVarBlock(CParserDeclVariableList* list, uint32_t attributes) : variables_(list), attributes_(attributes) {}
  // A block has no text of its own; names come from its variable list.
  std::string ToString() const override { return std::string(); }
  CParserDeclVariableList* GetDeclVariableList() const { return variables_; }
  // Use this value when several bits must all be set: HasAttribute(24) is already true for a block
  // with just ATTR_CONSTANT, while (attributes & 24) == 24 needs both.
  uint32_t GetAttributes() const { return attributes_; }
  // True when any of the given bits is set.
  bool HasAttribute(uint32_t flags) const { return (attributes_ & flags) != 0; }
  // Byte offset of the start of the END_VAR line, where a new variable of the block is inserted.
  uint32_t GetEndVarLineStart() const { return endVarLineStart_; }
  // The offset refers to the text as it was parsed. After an insertion of 10 bytes before it, the
  // line starts 10 bytes later, so a stored offset must be adjusted or the text parsed again.
  void SetEndVarLineStart(uint32_t position) { endVarLineStart_ = position; }
  // Group name of the block's variables (UTF-8); empty unless a caller sets it.
  const std::string& GetGroupName() const { return groupName_; }
  void SetGroupName(const std::string& name) { groupName_ = name; }

 private:
  CParserDeclVariableList* variables_;
  uint32_t attributes_;
  uint32_t endVarLineStart_ = 0;
  std::string groupName_;
};

// Holds the header of a program unit: kind, name and description. It has no link to the unit's VAR
// blocks, so a caller must keep the two together.
class CParserDeclPou : public CParserDeclComponent {
 public:
  enum Type : int { POU_NONE = 0, POU_PROGRAM = 1, POU_FUNCTION = 2, POU_FUNCTION_BLOCK = 3, POU_METHOD = 4 };
  CParserDeclPou(const std::string& name, Type type, CParserDeclDescription* description)
      : description_(description), name_(name), pouType_(type) {}
  std::string ToString() const override;
  const std::string& GetName() const { return name_; }
  Type GetPouType() const { return pouType_; }
  CParserDeclDescription* GetDescription() const { return description_; }

 private:
  CParserDeclDescription* description_;
  std::string name_;
  Type pouType_;
};

}  // namespace parser
