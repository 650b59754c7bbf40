/* IEC declaration grammar: POU headers with VAR blocks, STRUCT and
   enumeration types, typedefs, subranges and initial values. One LALR(1)
   automaton serves all five kinds of text; the scanner hands the start
   selector over as the first token. The observable behaviour depends on the
   tables (when a look-ahead is read, how conflicts resolve), so the rules keep
   their order and the build checks the conflict and state counts. */

%require "3.8"
%define api.prefix {parserdeclaration}
%define parse.error verbose
%locations

%code requires {
#include <cstdint>
namespace parser {
class CParserDeclType;
class CParserDeclElemType;
class CParserDeclVarBlock;
class CParserDeclVariableList;
class CParserDeclMapping;
class CParserDeclDescription;
class CParserInitComponent;
class CParserInitStruct;
class CParserInitArray;
class CParserInitVariable;
}
}

%code top {
#include <cstddef>
#include <cstring>
#include <string>

#include "core/RKPlcCmpApp.h"
#include "parse/ParserDeclarationHelper.h"
#include "parse/ParserDeclState.h"

/* The parse stack starts with 200 entries and doubles up to 10,000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace parser {
const char* DeclTranslate(const char* text);
std::ptrdiff_t DeclTokenName(char* result, const char* name);
int DeclGuardedLex();
}
/* Formats and token names in the user's language; names keep their quotes. */
#define YY_(Msgid) parser::DeclTranslate(Msgid)
#define yytnamerr parser::DeclTokenName
}

%union {
  const char* text;
  int pouType;
  bool flag;
  parser::CParserDeclVarBlock* block;
  parser::CParserDeclElemType* elemType;
  parser::CParserDeclVariableList* list;
  parser::CParserDeclMapping* mapping;
  parser::CParserInitComponent* init;
  parser::CParserInitStruct* initStruct;
  parser::CParserInitArray* initArray;
  parser::CParserInitVariable* initVar;
  parser::CParserDeclDescription* desc;
  parser::CParserDeclType* type;
}

%code {
#undef yylex
#define yylex parser::DeclGuardedLex
void parserdeclarationerror(const char* message);

namespace {
using namespace parser;

SDeclParseState& S() { return DeclParseState(); }
CParserDeclFactory& F() { return *S().factory; }
CParserDeclarationHelper& H() { return *S().helper; }
const char* Keep(std::string text) { return H().StoreText(std::move(text)); }

uint32_t U(int value) { return static_cast<uint32_t>(value); }

// Line, column and absolute position from the first byte of a location.
void Place(CParserDeclComponent* node, const YYLTYPE& loc) {
  node->SetLine(U(loc.first_line));
  node->SetColumn(U(loc.first_column));
  node->SetAbsolutePosition(S().lineStart + U(loc.first_column) - 1u);
}

SParserDeclIdentifier Record(const char* name, const YYLTYPE& loc) {
  SParserDeclIdentifier record;
  record.name = name;
  record.line = U(loc.first_line);
  record.column = U(loc.first_column);
  record.absolutePosition = S().lineStart + U(loc.first_column) - 1u;
  return record;
}

// Records an error raised by an action; the action then aborts the parse.
void Raise(int32_t code, const char* message) {
  S().errorCode = code;
  DeclRecordErrorAtToken(message);
}

void RaiseFrom(const CParserException& e) {
  DeclRecordError(e.GetErrorMessage(), e.GetLineStart(), e.GetLineEnd(), e.GetColStart(), e.GetColEnd(),
                  e.GetErrorCode());
}

// A size is valid when empty, when it starts with a digit other than 0, or with
// neither a digit nor a minus sign.
bool ValidStringSize(const char* size) {
  const char c = size[0];
  if (c == '\0') return true;
  if (c >= '1' && c <= '9') return true;
  return !(c == '0' || c == '-');
}

bool InitTextEmpty(const CParserInitComponent* init) { return init->ToString().empty(); }

// Result variable of a FUNCTION or METHOD header.
bool HeaderRule(int pouType, const char* name, const YYLTYPE& loc1, const YYLTYPE& loc2, CParserDeclType* type,
                const YYLTYPE* loc4) {
  CParserDeclPou* pou = F().MkParserDeclPou(name, static_cast<CParserDeclPou::Type>(pouType), nullptr);
  pou->SetAbsolutePosition(U(loc2.first_column) - 1u);
  H().SetDeclPou(pou);
  CParserDeclVariableList* list = F().MkParserVariableList();
  if (!type) type = F().MkParserElemType(CParserDeclElemType::ELEM_BOOL);
  CParserDeclVariable* result =
      F().MkParserVariable(name, F().MkParserMapping("Auto"), type,
                           F().MkParserInitVariable("", CParserInitVariable::INITVAR_IDENT),
                           F().MkParserDescription("", CParserDeclFactory::DESC_PLAIN));
  list->Append(result);
  if (loc1.first_line != 1) {
    Raise(DECL_ERR_HEADER_LINE, pouType == CParserDeclPou::POU_FUNCTION ? "FUNCTION declaration must start at line 1"
                                                                       : "METHOD declaration must start at line 1");
    return false;
  }
  if (loc4) {
    type->SetAbsolutePosition(U(loc4->first_column) - 1u);
    type->SetLastAbsolutePosition(U(loc4->last_column) - 1u);
  }
  CParserDeclVarBlock* block = F().MkParserDeclVarGroup(list, loc4 ? ATTR_RESULT : ATTR_RESULT_DEFAULT);
  H().SetVarBlock(result, block);
  H().AddDeclVarBlock(block);
  return true;
}

CParserDeclVarBlock* MakeBlock(CParserDeclVariableList* list, uint32_t flags) {
  CParserDeclVarBlock* block = F().MkParserDeclVarGroup(list, flags);
  if (list)
    for (CParserDeclVariable* variable : *list) H().SetVarBlock(variable, block);
  return block;
}

// A finished VAR block joins the declaration, with its positions.
void BlockRule(CParserDeclVarBlock* block, const YYLTYPE& loc2, bool rows) {
  H().AddDeclVarBlock(block);
  block->SetAbsolutePosition(S().blockKeywordPosition);
  block->SetEndVarLineStart(S().lineStart);
  block->SetLastAbsolutePosition(S().lineStart + U(loc2.last_column));
  if (rows && block->GetDeclVariableList()) {
    uint32_t row = 0;
    for (CParserDeclVariable* variable : *block->GetDeclVariableList()) variable->SetRow(row++);
  }
}

void AppendList(CParserDeclVariableList* to, CParserDeclVariableList* from) {
  if (to && from) to->Append(*from);
}

// One declaration line: a variable per name, sharing mapping, type, value and description.
CParserDeclVariableList* DeclLine(CParserDeclMapping* mapping, CParserDeclType* type, CParserInitComponent* init,
                                  CParserDeclDescription* desc, const YYLTYPE& loc1, const YYLTYPE& loc4,
                                  const YYLTYPE& loc6, const YYLTYPE& loc8, bool setMappingPosition, bool& ok) {
  S().eolMode = false;
  CParserDeclVariableList* list = F().MkParserVariableList();
  const std::vector<SParserDeclIdentifier>& records = H().GetIdentifiers();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const SParserDeclIdentifier& record = records[i];
    CParserDeclVariable* variable = F().MkParserVariable(record.name, mapping, type, init, desc);
    variable->SetLine(record.line);
    variable->SetColumn(record.column);
    variable->SetAbsolutePosition(record.absolutePosition);
    variable->SetLastAbsolutePosition(S().lineStart);
    variable->SetManyIdentifiers(records.size() > 1);
    variable->SetIdentifierPosition(static_cast<uint32_t>(i));
    list->Append(variable);
    if (setMappingPosition && mapping->GetMappingString() == "Auto")
      mapping->SetAbsolutePosition(record.absolutePosition + static_cast<uint32_t>(record.name.size()));
  }
  const uint32_t lineBase = records.empty() ? 0u : records[0].absolutePosition - records[0].column;
  if (InitTextEmpty(init)) {
    init->SetAbsolutePosition(lineBase + U(loc4.last_column) + 1u);
    init->SetLastAbsolutePosition(lineBase + U(loc4.last_column));
  } else {
    if (init->GetLine() != U(loc1.first_line)) {
      Raise(DECL_ERR_INIT_LINE, "Initialization must begin on the same line as the identifier");
      ok = false;
      return list;
    }
    init->SetAbsolutePosition(lineBase + init->GetColumn());
  }
  if (desc->GetText().empty())
    desc->SetAbsolutePosition(lineBase + 1u + U(loc6.last_column));
  else if (desc->GetCommentStyle() == CParserDeclDescription::COMMENT_CPP)
    desc->SetAbsolutePosition(lineBase + 2u + U(loc8.first_column));
  H().ClearIdentifiers();
  return list;
}

CParserDeclVariableList* EnumElement(CParserInitComponent* init, CParserDeclDescription* desc, const YYLTYPE& loc1,
                                     const YYLTYPE& loc4, const YYLTYPE& loc5, bool& ok) {
  S().eolMode = false;
  CParserDeclVariableList* list = F().MkParserVariableList();
  const std::vector<SParserDeclIdentifier>& records = H().GetIdentifiers();
  SParserDeclIdentifier record = records.empty() ? SParserDeclIdentifier() : records[0];
  CParserDeclVariable* variable =
      F().MkParserVariable(record.name, F().MkParserMapping("Auto"),
                           F().MkParserElemType(CParserDeclElemType::ELEM_DINT), init, desc);
  variable->SetLine(record.line);
  variable->SetColumn(record.column);
  variable->SetAbsolutePosition(record.absolutePosition);
  variable->SetLastAbsolutePosition(S().lineStart);
  variable->SetManyIdentifiers(false);
  list->Append(variable);
  const uint32_t lineBase = record.absolutePosition - record.column;
  if (InitTextEmpty(init)) {
    init->SetAbsolutePosition(lineBase + U(loc4.last_column) + 1u);
    init->SetLastAbsolutePosition(lineBase + U(loc4.last_column));
  } else {
    if (init->GetLine() != U(loc1.first_line)) {
      Raise(DECL_ERR_INIT_LINE, "Initialization must begin on the same line as the identifier");
      ok = false;
      return list;
    }
    init->SetAbsolutePosition(lineBase + init->GetColumn());
  }
  if (desc->GetText().empty())
    desc->SetAbsolutePosition(lineBase + 1u + U(loc5.last_column));
  else if (desc->GetCommentStyle() == CParserDeclDescription::COMMENT_CPP)
    desc->SetAbsolutePosition(lineBase + 2u + U(loc5.first_column));
  H().ClearIdentifiers();
  return list;
}

bool TypedefRule(const char* name, CParserDeclType* type, CParserInitComponent* init, CParserDeclDescription* desc,
                 const YYLTYPE& loc1, const YYLTYPE& loc2, const YYLTYPE& loc5, const YYLTYPE& loc7) {
  S().eolMode = false;
  CParserDeclUserTypeDef* typeDef = F().MkParserDeclUserTypeDef(name, type, init, desc);
  H().SetDeclUserTypeDef(typeDef);
  Place(typeDef, loc2);
  type->SetAbsolutePosition(U(loc5.first_column) - 1u);
  type->SetLastAbsolutePosition(U(loc5.last_column) - 1u);
  if (InitTextEmpty(init)) {
    init->SetAbsolutePosition(U(loc7.last_column));
    init->SetLastAbsolutePosition(U(loc7.last_column) - 1u);
  } else {
    if (init->GetLine() != U(loc1.first_line)) {
      Raise(DECL_ERR_INIT_LINE, "Initialization must begin on the same line as the identifier");
      return false;
    }
    init->SetAbsolutePosition(init->GetColumn() - 1u);
  }
  if (desc->GetText().empty())
    desc->SetAbsolutePosition(U(loc7.last_column));
  else if (desc->GetCommentStyle() == CParserDeclDescription::COMMENT_CPP)
    desc->SetAbsolutePosition(U(loc7.first_column) + 1u);
  return true;
}

// STRUCT, STRUCT OVERLAP or enumeration: the definition and its element block.
CParserDeclUserDataDefinition* DataDefinition(const char* name, CParserDeclUserDataDefinition::Type type,
                                              bool overlapped, CParserDeclDescription* desc) {
  S().eolMode = false;
  CParserDeclUserDataDefinition* definition = F().MkParserDeclUserDataDefinition(name, type, overlapped, desc);
  H().SetDeclUserDataDef(definition);
  return definition;
}

void SetDefinitionElements(CParserDeclUserDataDefinition* definition, CParserDeclVariableList* elements) {
  if (!elements) return;
  H().SetElements(definition, MakeBlock(elements, ATTR_VAR));
}

CParserDeclDescription* Comment(const char* text, const YYLTYPE& loc, CParserDeclDescription::CommentStyle style) {
  CParserDeclDescription* desc = F().MkParserDescription(text, CParserDeclFactory::DESC_PLAIN);
  desc->SetLine(U(loc.first_line));
  desc->SetColumn(U(loc.first_column));
  desc->SetAbsolutePosition(S().lineStart + U(loc.first_column) - 1u - static_cast<uint32_t>(std::strlen(text)));
  desc->SetCommentStyle(style);
  return desc;
}

bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A pragma describes when it reads " DE:word": the word, without double quotes.
CParserDeclDescription* PragmaDescription(const char* text, const YYLTYPE& loc, bool& ok) {
  if (std::strlen(text) >= 1024) {
    Raise(DECL_ERR_PRAGMA_SIZE, "Pragma string too large (>= 1024)");
    ok = false;
    return nullptr;
  }
  const char* p = text;
  while (IsScanSpace(*p)) ++p;
  if (p[0] == 'D' && p[1] == 'E' && p[2] == ':') {
    p += 3;
    while (IsScanSpace(*p)) ++p;
    const char* end = p;
    while (*end && !IsScanSpace(*end) && end - p < 1023) ++end;
    if (end != p) {
      CParserDeclDescription* desc =
          F().MkParserDescription(std::string(p, static_cast<std::size_t>(end - p)), CParserDeclFactory::DESC_PRAGMA);
      Place(desc, loc);
      desc->SetCommentStyle(CParserDeclDescription::COMMENT_IEC);
      return desc;
    }
  }
  return F().MkParserDescription("", CParserDeclFactory::DESC_PLAIN);
}

CParserInitVariable* Value(const char* text, CParserInitVariable::Type type) {
  return F().MkParserInitVariable(text, type);
}

CParserDeclElemType* Elem(CParserDeclElemType::Type type) { return F().MkParserElemType(type); }

}  // namespace

#define ABORT_UNLESS(ok) do { if (!(ok)) YYABORT; } while (0)
#define ADD_ELEMENT(call) \
  do { \
    try { \
      call; \
    } catch (const CParserException& e) { \
      RaiseFrom(e); \
      YYABORT; \
    } \
  } while (0)
}

/* Tokens in code order: code = 255 + symbol number. */
%token END_OF_DECLARATION 0 "End of declaration"
%token CARET 258 "^"
%token REF_TO 259 "REF_TO"
%token ASSIGN 260 ":="
%token SEMICOLON 261 ";"
%token COLON 262 ":"
%token <text> CHAR_STRING 263 "character string"
%token <text> CHAR_WSTRING 264 "character wstring"
%token COMMA 265 ","
%token <text> IDENTIFIER 266 "identifier"
%token <text> SIGNED_IDENTIFIER 267 "identifier with sign"
%token LBRACKET 268 "["
%token LPAREN 269 "("
%token LBRACE 270 "{"
%token RBRACKET 271 "]"
%token RPAREN 272 ")"
%token RBRACE 273 "}"
%token PLUS 274 "+"
%token MINUS 275 "-"
%token STAR 276 "*"
%token SLASH 277 "/"
%token <text> BIN_NUMBER 278 "binary number"
%token <text> OCT_NUMBER 279 "octal number"
%token <text> HEX_NUMBER 280 "hexadecimal number"
%token <text> INT_NUMBER 281 "integer number"
%token <text> SIGNED_INT_NUMBER 282 "integer number with sign"
%token <text> REAL_NUMBER 283 "real number"
%token KW_TRUE 284 "TRUE"
%token KW_FALSE 285 "FALSE"
%token LC_BOOL_TRUE 286 "bool#TRUE"
%token LC_BOOL_FALSE 287 "bool#FALSE"
%token UC_BOOL_TRUE 288 "BOOL#TRUE"
%token UC_BOOL_FALSE 289 "BOOL#FALSE"
%token ADDRESS_OPERATOR 290 "address operator"
%token DOT 291 "."
%token HASH 292 "#"
%token DOTDOT 293 ".."
%token VARINPUT 294
%token VAROUTPUT 295
%token VARINOUT 296
%token NON_RETAIN 297 "NON_RETAIN"
%token RETAIN 298 "RETAIN"
%token END_VAR 299 "END_VAR"
%token REDGE 300
%token FEDGE 301
%token ARRAY 302 "ARRAY"
%token OF 303
%token CONSTANT 304
%token VARTEMP 305
%token VAREXTERNAL 306
%token VARGLOBAL 307
%token VAR 308
%token KW_SINT 309 "SINT"
%token KW_INT 310 "INT"
%token KW_DINT 311 "DINT"
%token KW_LINT 312 "LINT"
%token KW_USINT 313 "USINT"
%token KW_UINT 314 "UINT"
%token KW_UDINT 315 "UDINT"
%token KW_ULINT 316 "ULINT"
%token KW_REAL 317 "REAL"
%token KW_LREAL 318 "LREAL"
%token KW_STRING 319 "STRING"
%token KW_WSTRING 320 "WSTRING"
%token KW_BOOL 321 "BOOL"
%token KW_BYTE 322 "BYTE"
%token KW_WORD 323 "WORD"
%token KW_DWORD 324 "DWORD"
%token KW_LWORD 325 "LWORD"
%token KW_TIME 326 "TIME"
%token KW_LTIME 327 "LTIME"
%token KW_DATE 328 "DATE"
%token KW_LDATE 329 "LDATE"
%token KW_DATE_AND_TIME 330 "DATE_AND_TIME"
%token KW_LDATE_AND_TIME 331 "LDATE_AND_TIME"
%token KW_TIME_OF_DAY 332 "TIME_OF_DAY"
%token KW_LTIME_OF_DAY 333 "LTIME_OF_DAY"
%token <text> DATE_LITERAL 334 "date expression"
%token <text> LDATE_LITERAL 335 "ldate expression"
%token <text> TIME_LITERAL 336 "time expression"
%token <text> LTIME_LITERAL 337 "ltime expression"
%token <text> DT_LITERAL 338 "date and time expression"
%token <text> LDT_LITERAL 339 "ldate and time expression"
%token <text> TOD_LITERAL 340 "time of day expression"
%token <text> LTOD_LITERAL 341 "ltime of day expression"
%token <text> C_COMMENT 342 "C style comment"
%token <text> CPP_COMMENT 343 "C++ style comment"
%token <text> IEC_COMMENT 344 "IEC style comment"
%token <text> PRAGMA 345 "pragma"
%token AT 346 "AT"
%token <text> DATABLOCK_ADDRESS 347 "datablock address"
%token <text> DATABLOCK_ALIAS 348 "datablock alias"
%token <text> RELATIVE_MAPPING 349 "relative mapping"
%token ATSIGN 350 "@"
%token END_OF_LINE 351 "End-Of-Line"
%token PROGRAM 352
%token FUNCTION 353
%token FUNCTION_BLOCK 354
%token METHOD 355
%token STRUCT 356 "STRUCT"
%token OVERLAP 357 "OVERLAP"
%token ENDSTRUCT 358 "ENDSTRUCT"
%token START_INIT 359
%token START_DECL 360
%token START_TYPE 361
%token START_SUBRANGE 362
%token START_TYPEDEF 363

%type <pouType> function_or_method
%type <block> inputs_decl outputs_decl inouts_decl temps_decl externals_decl locals_decl globals_decl
%type <flag> constant_maybe retain_maybe
%type <elemType> enumBaseType_maybe
%type <list> decls structElemDecls enumElemDecls decl structElemDecl enumElemDecl
%type <mapping> at_maybe
%type <init> decl_init_maybe complex_init simple_value struct_init array_init
%type <initStruct> struct_assignment_list
%type <initArray> array_init_list
%type <initVar> expression
%type <desc> comment_maybe
%type <type> data_type non_ptr_data_type elem_type array_type user_type string_type
%type <text> array_bound identifier init_multiplicity complex_identifier signed_number subExpression exprFactor
%type <text> exprMulDiv exprMulDivBase exprAddSub exprAddSubBase character_string character_wstring
%type <text> time_expression ltime_expression date_expression ldate_expression dt_expression ldt_expression
%type <text> tod_expression ltod_expression realnumber intnumber binnumber octnumber hexnumber

%start start

%%

start
  : START_INIT initialization
  | START_DECL pou_maybe declarations
  | START_TYPE struct_decl
  | START_TYPE struct_overlapped_decl
  | START_TYPE enum_decl
  | START_TYPEDEF typedef_decl
  | START_SUBRANGE subrange_decl
  ;

function_or_method
  : FUNCTION { $$ = CParserDeclPou::POU_FUNCTION; }
  | METHOD { $$ = CParserDeclPou::POU_METHOD; }
  ;

pou_maybe
  : %empty { H().SetDeclPou(F().MkParserDeclPou("", CParserDeclPou::POU_NONE, nullptr)); }
  | PROGRAM identifier {
      CParserDeclPou* pou = F().MkParserDeclPou($2, CParserDeclPou::POU_PROGRAM, nullptr);
      H().SetDeclPou(pou);
      Place(pou, @2);
    }
  | function_or_method identifier ":" data_type { ABORT_UNLESS(HeaderRule($1, $2, @1, @2, $4, &@4)); }
  | function_or_method identifier { ABORT_UNLESS(HeaderRule($1, $2, @1, @2, nullptr, nullptr)); }
  | FUNCTION_BLOCK identifier {
      CParserDeclPou* pou = F().MkParserDeclPou($2, CParserDeclPou::POU_FUNCTION_BLOCK, nullptr);
      H().SetDeclPou(pou);
      Place(pou, @2);
    }
  ;

declarations
  : empty_decl
  | declarations inputs_decl { BlockRule($2, @2, true); }
  | declarations outputs_decl { BlockRule($2, @2, true); }
  | declarations inouts_decl { BlockRule($2, @2, true); }
  | declarations temps_decl { BlockRule($2, @2, false); }
  | declarations locals_decl { BlockRule($2, @2, false); }
  | declarations externals_decl { BlockRule($2, @2, false); }
  | declarations globals_decl { BlockRule($2, @2, false); }
  ;

empty_decl
  : %empty
  ;

inputs_decl
  : VARINPUT retain_maybe decls END_VAR { $$ = MakeBlock($3, ATTR_VAR_INPUT | ($2 ? ATTR_RETAIN : 0u)); }
  ;

outputs_decl
  : VAROUTPUT retain_maybe decls END_VAR { $$ = MakeBlock($3, ATTR_VAR_OUTPUT | ($2 ? ATTR_RETAIN : 0u)); }
  ;

inouts_decl
  : VARINOUT decls END_VAR { $$ = MakeBlock($2, ATTR_VAR_IN_OUT); }
  ;

temps_decl
  : VARTEMP decls END_VAR { $$ = MakeBlock($2, ATTR_VAR_TEMP); }
  ;

externals_decl
  : VAREXTERNAL decls END_VAR { $$ = MakeBlock($2, ATTR_VAR_EXTERNAL); }
  ;

locals_decl
  : VAR constant_maybe decls END_VAR { $$ = MakeBlock($3, ATTR_VAR | ($2 ? ATTR_CONSTANT : 0u)); }
  ;

globals_decl
  : VARGLOBAL constant_maybe retain_maybe decls END_VAR {
      $$ = MakeBlock($4, ATTR_VAR_GLOBAL | ($2 ? ATTR_CONSTANT : 0u) | ($3 ? ATTR_RETAIN : 0u));
    }
  ;

constant_maybe
  : %empty { $$ = false; }
  | CONSTANT { $$ = true; }
  ;

retain_maybe
  : %empty { $$ = false; }
  | RETAIN { $$ = true; }
  | NON_RETAIN { $$ = false; }
  ;

typedef_decl
  : identifier ":" { S().eolMode = true; } data_type decl_init_maybe ";" comment_maybe newline_maybe {
      ABORT_UNLESS(TypedefRule($1, $4, $5, $7, @1, @2, @5, @7));
    }
  ;

subrange_decl
  : identifier ":" data_type "(" intnumber ".." intnumber ")" ";" { S().eolMode = true; } comment_maybe newline_maybe {
      S().eolMode = false;
      CParserDeclUserSubrange* subrange = F().MkParserDeclSubrange($1, $3, $5, $7, $11);
      H().SetDeclUserSubrange(subrange);
      Place(subrange, @2);
    }
  ;

enumBaseType_maybe
  : empty_decl { $$ = Elem(CParserDeclElemType::ELEM_DINT); }
  | KW_SINT { $$ = Elem(CParserDeclElemType::ELEM_SINT); }
  | KW_INT { $$ = Elem(CParserDeclElemType::ELEM_INT); }
  | KW_DINT { $$ = Elem(CParserDeclElemType::ELEM_DINT); }
  | KW_LINT { $$ = Elem(CParserDeclElemType::ELEM_LINT); }
  | KW_USINT { $$ = Elem(CParserDeclElemType::ELEM_USINT); }
  | KW_UINT { $$ = Elem(CParserDeclElemType::ELEM_UINT); }
  | KW_UDINT { $$ = Elem(CParserDeclElemType::ELEM_UDINT); }
  | KW_ULINT { $$ = Elem(CParserDeclElemType::ELEM_ULINT); }
  | KW_REAL { $$ = Elem(CParserDeclElemType::ELEM_REAL); }
  | KW_LREAL { $$ = Elem(CParserDeclElemType::ELEM_LREAL); }
  | KW_BYTE { $$ = nullptr; }
  | KW_WORD { $$ = nullptr; }
  | KW_DWORD { $$ = nullptr; }
  | KW_LWORD { $$ = nullptr; }
  | KW_BOOL { $$ = nullptr; }
  | KW_TIME { $$ = nullptr; }
  | KW_LTIME { $$ = nullptr; }
  | KW_DATE { $$ = nullptr; }
  | KW_LDATE { $$ = nullptr; }
  | KW_DATE_AND_TIME { $$ = nullptr; }
  | KW_LDATE_AND_TIME { $$ = nullptr; }
  | KW_TIME_OF_DAY { $$ = nullptr; }
  | KW_LTIME_OF_DAY { $$ = nullptr; }
  ;

enum_decl
  : identifier ":" enumBaseType_maybe "(" { S().eolMode = true; } comment_maybe { S().eolMode = false; }
    newline_maybe enumElemDecls ")" ";" {
      CParserDeclUserDataDefinition* udt = DataDefinition($1, CParserDeclUserDataDefinition::UDT_ENUM, false, $6);
      if (!$3) {
        Raise(S().errorCode, "Invalid base type for enum");
        YYABORT;
      }
      udt->SetBaseType($3);
      Place(udt, @2);
      SetDefinitionElements(udt, $9);
    }
  ;

struct_decl
  : identifier ":" STRUCT { S().eolMode = true; } comment_maybe { S().eolMode = false; }
    newline_maybe structElemDecls ENDSTRUCT ";" {
      CParserDeclUserDataDefinition* udt = DataDefinition($1, CParserDeclUserDataDefinition::UDT_STRUCT, false, $5);
      Place(udt, @2);
      SetDefinitionElements(udt, $8);
    }
  ;

struct_overlapped_decl
  : identifier ":" STRUCT OVERLAP { S().eolMode = true; } comment_maybe { S().eolMode = false; }
    newline_maybe structElemDecls ENDSTRUCT ";" {
      CParserDeclUserDataDefinition* udt = DataDefinition($1, CParserDeclUserDataDefinition::UDT_STRUCT, true, $6);
      Place(udt, @2);
      SetDefinitionElements(udt, $9);
    }
  ;

decls
  : decls decl { AppendList($1, $2); $$ = $1; }
  | decl { $$ = $1; }
  ;

structElemDecls
  : structElemDecls structElemDecl { AppendList($1, $2); $$ = $1; }
  | structElemDecl { $$ = $1; }
  | empty_decl { $$ = nullptr; }
  ;

structElemDecl
  : identifier_list at_maybe ":" data_type decl_init_maybe ";" { S().eolMode = true; } comment_maybe END_OF_LINE {
      bool ok = true;
      $$ = DeclLine($2, $4, $5, $8, @1, @4, @6, @8, false, ok);
      ABORT_UNLESS(ok);
    }
  ;

decl
  : identifier_list at_maybe ":" data_type decl_init_maybe ";" { S().eolMode = true; } comment_maybe END_OF_LINE {
      bool ok = true;
      $$ = DeclLine($2, $4, $5, $8, @1, @4, @6, @8, true, ok);
      ABORT_UNLESS(ok);
    }
  ;

enumElemDecls
  : empty_decl { $$ = nullptr; }
  | enumElemDecls enumElemDecl { AppendList($1, $2); $$ = $1; }
  | enumElemDecl { $$ = $1; }
  ;

enumElemName
  : identifier { H().ClearIdentifiers(); H().AddIdentifier(Record($1, @1)); }
  ;

comma_maybe
  : %empty
  | ","
  ;

newline_maybe
  : %empty
  | END_OF_LINE
  ;

enumElemDecl
  : enumElemName { S().eolMode = true; } decl_init_maybe comma_maybe comment_maybe newline_maybe {
      bool ok = true;
      $$ = EnumElement($3, $5, @1, @4, @5, ok);
      ABORT_UNLESS(ok);
    }
  ;

at_maybe
  : %empty {
      $$ = F().MkParserMapping("Auto");
    }
  | AT DATABLOCK_ADDRESS {
      $$ = F().MkParserMapping($2);
      $$->SetAbsolutePosition(S().lineStart + U(@2.first_column) - 1u);
    }
  | AT RELATIVE_MAPPING {
      $$ = F().MkParserMapping($2);
      $$->SetAbsolutePosition(S().lineStart + U(@2.first_column) - 1u);
    }
  | AT DATABLOCK_ALIAS {
      $$ = F().MkParserMapping($2);
      $$->SetAbsolutePosition(S().lineStart + U(@2.first_column) - 1u);
      $$->SetAlias(true);
    }
  ;

decl_init_maybe
  : %empty { $$ = Value("", CParserInitVariable::INITVAR_IDENT); }
  | ":=" complex_init {
      $$ = $2;
      $$->SetLine(U(@1.first_line));
      $$->SetColumn(U(@1.first_column));
      $$->SetLastAbsolutePosition(S().lineStart + U(@2.last_column) - 1u);
    }
  ;

comment_maybe
  : %empty { $$ = F().MkParserDescription("", CParserDeclFactory::DESC_PLAIN); }
  | IEC_COMMENT { $$ = Comment($1, @1, CParserDeclDescription::COMMENT_IEC); }
  | C_COMMENT { $$ = Comment($1, @1, CParserDeclDescription::COMMENT_C); }
  | CPP_COMMENT { $$ = Comment($1, @1, CParserDeclDescription::COMMENT_CPP); }
  | PRAGMA {
      bool ok = true;
      $$ = PragmaDescription($1, @1, ok);
      ABORT_UNLESS(ok);
    }
  ;

identifier_list
  : identifier_list "," identifier { H().AddIdentifier(Record($3, @3)); }
  | identifier { H().ClearIdentifiers(); H().AddIdentifier(Record($1, @1)); }
  ;

data_type
  : "@" non_ptr_data_type {
      $$ = F().MkParserPointerType($2, std::string());
      Place($$, @1);
    }
  | "@" KW_STRING "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserPointerType(Elem(CParserDeclElemType::ELEM_STRING), $4);
      Place($$, @1);
    }
  | "@" KW_WSTRING "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserPointerType(Elem(CParserDeclElemType::ELEM_WSTRING), $4);
      Place($$, @1);
    }
  | non_ptr_data_type "^" {
      $$ = F().MkParserReferenceType($1, false, std::string());
      Place($$, @1);
    }
  | KW_STRING "^" "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserReferenceType(Elem(CParserDeclElemType::ELEM_STRING), false, $4);
      Place($$, @1);
    }
  | KW_WSTRING "^" "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserReferenceType(Elem(CParserDeclElemType::ELEM_WSTRING), false, $4);
      Place($$, @1);
    }
  | REF_TO non_ptr_data_type {
      $$ = F().MkParserReferenceType($2, true, std::string());
      Place($$, @1);
    }
  | REF_TO KW_STRING "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserReferenceType(Elem(CParserDeclElemType::ELEM_STRING), true, $4);
      Place($$, @1);
    }
  | REF_TO KW_WSTRING "[" array_bound "]" {
      if (!ValidStringSize($4)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserReferenceType(Elem(CParserDeclElemType::ELEM_WSTRING), true, $4);
      Place($$, @1);
    }
  | non_ptr_data_type { $$ = $1; }
  ;

non_ptr_data_type
  : elem_type { Place($1, @1); $$ = $1; }
  | array_type { Place($1, @1); $$ = $1; }
  | user_type { Place($1, @1); $$ = $1; }
  | string_type { Place($1, @1); $$ = $1; }
  ;

user_type
  : identifier { $$ = F().MkParserUserType($1); }
  ;

elem_type
  : KW_SINT { $$ = Elem(CParserDeclElemType::ELEM_SINT); }
  | KW_INT { $$ = Elem(CParserDeclElemType::ELEM_INT); }
  | KW_DINT { $$ = Elem(CParserDeclElemType::ELEM_DINT); }
  | KW_LINT { $$ = Elem(CParserDeclElemType::ELEM_LINT); }
  | KW_USINT { $$ = Elem(CParserDeclElemType::ELEM_USINT); }
  | KW_UINT { $$ = Elem(CParserDeclElemType::ELEM_UINT); }
  | KW_UDINT { $$ = Elem(CParserDeclElemType::ELEM_UDINT); }
  | KW_ULINT { $$ = Elem(CParserDeclElemType::ELEM_ULINT); }
  | KW_REAL { $$ = Elem(CParserDeclElemType::ELEM_REAL); }
  | KW_LREAL { $$ = Elem(CParserDeclElemType::ELEM_LREAL); }
  | KW_BOOL { $$ = Elem(CParserDeclElemType::ELEM_BOOL); }
  | KW_BYTE { $$ = Elem(CParserDeclElemType::ELEM_BYTE); }
  | KW_WORD { $$ = Elem(CParserDeclElemType::ELEM_WORD); }
  | KW_DWORD { $$ = Elem(CParserDeclElemType::ELEM_DWORD); }
  | KW_LWORD { $$ = Elem(CParserDeclElemType::ELEM_LWORD); }
  | KW_TIME { $$ = Elem(CParserDeclElemType::ELEM_TIME); }
  | KW_LTIME { $$ = Elem(CParserDeclElemType::ELEM_LTIME); }
  | KW_DATE { $$ = Elem(CParserDeclElemType::ELEM_DATE); }
  | KW_LDATE { $$ = Elem(CParserDeclElemType::ELEM_LDATE); }
  | KW_DATE_AND_TIME { $$ = Elem(CParserDeclElemType::ELEM_DATE_AND_TIME); }
  | KW_LDATE_AND_TIME { $$ = Elem(CParserDeclElemType::ELEM_LDATE_AND_TIME); }
  | KW_TIME_OF_DAY { $$ = Elem(CParserDeclElemType::ELEM_TIME_OF_DAY); }
  | KW_LTIME_OF_DAY { $$ = Elem(CParserDeclElemType::ELEM_LTIME_OF_DAY); }
  ;

array_bound
  : IDENTIFIER { $$ = $1; }
  | SIGNED_IDENTIFIER { $$ = $1; }
  | intnumber { $$ = $1; }
  | expression { $$ = Keep($1->ToString()); }
  ;

array_type
  : ARRAY "[" array_bound ".." array_bound "]" OF data_type { $$ = F().MkParserArrayType($8, $3, $5); }
  | ARRAY "[" array_bound ".." array_bound "," array_bound ".." array_bound "]" OF data_type {
      $$ = F().MkParserArrayType($12, $3, $5, $7, $9);
    }
  | ARRAY "[" array_bound ".." array_bound "," array_bound ".." array_bound "," array_bound ".." array_bound "]"
    OF data_type {
      $$ = F().MkParserArrayType($16, $3, $5, $7, $9, $11, $13);
    }
  ;

string_type
  : KW_STRING { $$ = Elem(CParserDeclElemType::ELEM_STRING); }
  | KW_STRING "[" array_bound "]" {
      if (!ValidStringSize($3)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserElemType(CParserDeclElemType::ELEM_STRING, $3);
    }
  | KW_WSTRING { $$ = Elem(CParserDeclElemType::ELEM_WSTRING); }
  | KW_WSTRING "[" array_bound "]" {
      if (!ValidStringSize($3)) { Raise(S().errorCode, "Invalid string size"); YYABORT; }
      $$ = F().MkParserElemType(CParserDeclElemType::ELEM_WSTRING, $3);
    }
  ;

initialization
  : complex_init { H().SetTopInitComponent($1); }
  | empty_init { H().SetEmptyInit(true); }
  ;

empty_init
  : %empty
  ;

complex_init
  : simple_value { $$ = $1; }
  | struct_init { $$ = $1; }
  | array_init { $$ = $1; }
  | expression { $$ = $1; }
  ;

simple_value
  : identifier { $$ = Value($1, CParserInitVariable::INITVAR_IDENT); }
  | character_string { $$ = Value($1, CParserInitVariable::INITVAR_STRING); }
  | character_wstring { $$ = Value($1, CParserInitVariable::INITVAR_WSTRING); }
  | time_expression { $$ = Value($1, CParserInitVariable::INITVAR_TIME); }
  | ltime_expression { $$ = Value($1, CParserInitVariable::INITVAR_LTIME); }
  | date_expression { $$ = Value($1, CParserInitVariable::INITVAR_DATE); }
  | ldate_expression { $$ = Value($1, CParserInitVariable::INITVAR_LDATE); }
  | dt_expression { $$ = Value($1, CParserInitVariable::INITVAR_DT); }
  | ldt_expression { $$ = Value($1, CParserInitVariable::INITVAR_LDT); }
  | tod_expression { $$ = Value($1, CParserInitVariable::INITVAR_TOD); }
  | ltod_expression { $$ = Value($1, CParserInitVariable::INITVAR_LTOD); }
  | KW_TRUE { $$ = Value("TRUE", CParserInitVariable::INITVAR_BOOL); }
  | KW_FALSE { $$ = Value("FALSE", CParserInitVariable::INITVAR_BOOL); }
  | LC_BOOL_TRUE { $$ = Value("bool#TRUE", CParserInitVariable::INITVAR_BOOL); }
  | UC_BOOL_TRUE { $$ = Value("bool#TRUE", CParserInitVariable::INITVAR_BOOL); }
  | LC_BOOL_FALSE { $$ = Value("bool#FALSE", CParserInitVariable::INITVAR_BOOL); }
  | UC_BOOL_FALSE { $$ = Value("bool#FALSE", CParserInitVariable::INITVAR_BOOL); }
  | intnumber { $$ = Value($1, CParserInitVariable::INITVAR_INT); }
  | realnumber { $$ = Value($1, CParserInitVariable::INITVAR_REAL); }
  | binnumber { $$ = Value($1, CParserInitVariable::INITVAR_BIN); }
  | octnumber { $$ = Value($1, CParserInitVariable::INITVAR_OCT); }
  | hexnumber { $$ = Value($1, CParserInitVariable::INITVAR_HEX); }
  | identifier "#" identifier {
      $$ = Value(Keep(std::string($1) + "#" + $3), CParserInitVariable::INITVAR_TYPED);
    }
  | ADDRESS_OPERATOR complex_identifier {
      $$ = Value(Keep(std::string("?") + $2), CParserInitVariable::INITVAR_ADDRESS);
    }
  | ADDRESS_OPERATOR "(" complex_identifier ")" {
      $$ = Value(Keep(std::string("?") + $3), CParserInitVariable::INITVAR_ADDRESS);
    }
  ;

struct_init
  : "(" struct_assignment_list ")" { $$ = $2; }
  ;

struct_assignment_list
  : struct_assignment_list "," identifier ":=" complex_init { $1->AddMember($3, $5); $$ = $1; }
  | identifier ":=" complex_init {
      $$ = F().MkParserInitStruct();
      $$->AddMember($1, $3);
    }
  ;

array_init
  : "[" array_init_list "]" { $$ = $2; }
  | array_init_list { $$ = $1; }
  ;

signed_number
  : SIGNED_INT_NUMBER { $$ = $1; }
  ;

subExpression
  : "(" expression ")" { $$ = Keep("(" + $2->ToString() + ")"); }
  ;

exprFactor
  : subExpression { $$ = $1; }
  | simple_value { $$ = Keep($1->ToString()); }
  | SIGNED_IDENTIFIER { $$ = $1; }
  | complex_identifier { $$ = $1; }
  ;

exprMulDiv
  : "*" exprFactor exprMulDiv { $$ = Keep(std::string("*") + $2 + $3); }
  | "/" exprFactor exprMulDiv { $$ = Keep(std::string("/") + $2 + $3); }
  | "*" exprFactor signed_number exprMulDiv { $$ = Keep(std::string("*") + $2 + $3 + $4); }
  | "/" exprFactor signed_number exprMulDiv { $$ = Keep(std::string("/") + $2 + $3 + $4); }
  | empty_decl { $$ = ""; }
  ;

exprMulDivBase
  : exprFactor exprMulDiv { $$ = Keep(std::string($1) + $2); }
  ;

exprAddSub
  : "+" exprMulDivBase exprAddSub { $$ = Keep(std::string("+") + $2 + $3); }
  | "-" exprMulDivBase exprAddSub { $$ = Keep(std::string("-") + $2 + $3); }
  | signed_number exprAddSub { $$ = Keep(std::string($1) + $2); }
  | signed_number exprMulDiv exprAddSub { $$ = Keep(std::string($1) + $2 + $3); }
  | SIGNED_IDENTIFIER exprAddSub { $$ = Keep(std::string($1) + $2); }
  | SIGNED_IDENTIFIER exprMulDiv exprAddSub { $$ = Keep(std::string($1) + $2 + $3); }
  | empty_decl { $$ = ""; }
  ;

exprAddSubBase
  : exprMulDivBase exprAddSub { $$ = Keep(std::string($1) + $2); }
  ;

expression
  : exprAddSubBase { $$ = F().MkParserInitVariable($1, CParserInitVariable::INITVAR_EXPR); }
  ;

identifier
  : IDENTIFIER { $$ = $1; }
  ;

init_multiplicity
  : intnumber { $$ = $1; }
  | identifier { $$ = $1; }
  ;

array_init_list
  : array_init_list "," complex_init { ADD_ELEMENT($1->AddElement($3)); $$ = $1; }
  | array_init_list "," init_multiplicity "(" complex_init ")" { ADD_ELEMENT($1->AddElement($3, $5)); $$ = $1; }
  | array_init_list "," init_multiplicity "(" struct_assignment_list ")" {
      ADD_ELEMENT($1->AddElement($3, $5));
      $$ = $1;
    }
  | init_multiplicity "(" complex_init ")" {
      $$ = F().MkParserInitArray();
      ADD_ELEMENT($$->AddElement($1, $3));
    }
  | init_multiplicity "(" struct_assignment_list ")" {
      $$ = F().MkParserInitArray();
      ADD_ELEMENT($$->AddElement($1, $3));
    }
  | complex_init {
      $$ = F().MkParserInitArray();
      ADD_ELEMENT($$->AddElement($1));
    }
  ;

complex_identifier
  : identifier { $$ = $1; }
  | complex_identifier "[" intnumber "]" { $$ = Keep(std::string($1) + "[" + $3 + "]"); }
  | complex_identifier "." identifier { $$ = Keep(std::string($1) + "." + $3); }
  ;

character_string : CHAR_STRING { $$ = $1; } ;
character_wstring : CHAR_WSTRING { $$ = $1; } ;
time_expression : TIME_LITERAL { $$ = $1; } ;
ltime_expression : LTIME_LITERAL { $$ = $1; } ;
date_expression : DATE_LITERAL { $$ = $1; } ;
ldate_expression : LDATE_LITERAL { $$ = $1; } ;
dt_expression : DT_LITERAL { $$ = $1; } ;
ldt_expression : LDT_LITERAL { $$ = $1; } ;
tod_expression : TOD_LITERAL { $$ = $1; } ;
ltod_expression : LTOD_LITERAL { $$ = $1; } ;
realnumber : REAL_NUMBER { $$ = $1; } ;
intnumber
  : INT_NUMBER { $$ = $1; }
  | SIGNED_INT_NUMBER { $$ = $1; }
  ;
binnumber : BIN_NUMBER { $$ = $1; } ;
octnumber : OCT_NUMBER { $$ = $1; } ;
hexnumber : HEX_NUMBER { $$ = $1; } ;

%%

/* The tables are part of the behaviour: the count of states is pinned here,
   the conflict counts by the build. */
static_assert(YYNSTATES == 404, "declaration grammar: the automaton must have 404 states");
static_assert(int{START_INIT} == int{parser::DECL_START_INIT} && int{START_DECL} == int{parser::DECL_START_DECL} &&
                  int{START_TYPE} == int{parser::DECL_START_TYPE} &&
                  int{START_SUBRANGE} == int{parser::DECL_START_SUBRANGE} &&
                  int{START_TYPEDEF} == int{parser::DECL_START_TYPEDEF},
              "start selector codes");

void parserdeclarationerror(const char* message) { parser::DeclRecordErrorAtToken(message); }

namespace parser {

const char* DeclTranslate(const char* text) {
  // The translator keeps one static result; a ring of copies lets a message
  // hold its format and all its token names at once.
  static std::string ring[16];
  static unsigned next = 0;
  std::string& slot = ring[next++ % 16];
  const char* translated = TranslateNarrowText(text);
  slot = translated ? translated : text;
  return slot.c_str();
}

std::ptrdiff_t DeclTokenName(char* result, const char* name) {
  if (std::strcmp(name, "\"invalid token\"") == 0 || std::strcmp(name, "$undefined") == 0) name = "$undefined";
  const char* text = DeclTranslate(name);
  const std::size_t length = std::strlen(text);
  if (result) std::memcpy(result, text, length + 1);
  return static_cast<std::ptrdiff_t>(length);
}

void DeclGetTokenLocation(int& firstLine, int& firstColumn, int& lastLine, int& lastColumn) {
  firstLine = parserdeclarationlloc.first_line;
  firstColumn = parserdeclarationlloc.first_column;
  lastLine = parserdeclarationlloc.last_line;
  lastColumn = parserdeclarationlloc.last_column;
}

void DeclResetTokenLocation() {
  parserdeclarationlloc.first_line = parserdeclarationlloc.last_line = 1;
  parserdeclarationlloc.first_column = parserdeclarationlloc.last_column = 1;
}

int DeclRunGrammar() { return parserdeclarationparse(); }

}  // namespace parser
