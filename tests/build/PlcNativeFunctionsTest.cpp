// The native-function catalogue: lookups, signatures built from the rows,
// deciding parameter ranges and the texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "build/PlcNativeFunctions.h"
#include "platform/Dictionary.h"
#include "platform/ProgramError.h"

namespace {

// Each wide character is simply cast, so this keeps only text whose characters fit into a char. It
// serves failure messages and the scan of the example lines.
std::string Narrow(const CString& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text[i]);
  return out;
}

bool StartsWith(const CString& text, const wchar_t* start) {
  // Searching backwards from position 0 can only match at index 0, so this is a prefix test that
  // does not scan the rest of the text.
  return std::wstring(text.GetString()).rfind(start, 0) == 0;
}

// An unknown name marks the test as failed but does not end it: the lookup still returns a
// signature, the empty one, so the reference is usable in any case.
const CPlcFunTypeDef& Info(const wchar_t* name) {
  bool found = false;
  const CPlcFunTypeDef& def = GetNativeFunctionInfo(name, &found);
  EXPECT_TRUE(found) << "not found: " << Narrow(CString(name));
  return def;
}

}  // namespace

TEST(NativeFunctions, ConcatIsFoundInAnyCaseAndSumsItsInputs) {
  const CPlcFunTypeDef& concat = Info(L"concat");
  EXPECT_EQ(concat.name, L"CONCAT");
  EXPECT_EQ(concat.objType, 128);
  EXPECT_FALSE(concat.HasDeterminedReturnType());
  // The result is as long as the inputs together: two strings of length 2 give one of length 4, as
  // in the example text below. That is why both parameters lie in the deciding range.
  EXPECT_TRUE(concat.IsReturnTypeSizeSumOfPars());
  ASSERT_EQ(concat.numPars, 2);
  ASSERT_EQ(concat.parNames.size(), 2u);
  // Parameters without a name of their own are called by their zero-based position.
  EXPECT_EQ(concat.parNames[0], L"#0");
  EXPECT_EQ(concat.parNames[1], L"#1");
  EXPECT_TRUE(concat.IsRelevantParForReturnTypeDetermination(0));
  EXPECT_TRUE(concat.IsRelevantParForReturnTypeDetermination(1));
  // The range includes both ends, here 0 and 1. An index outside the parameter list, even a
  // negative one, is answered with false instead of being an error.
  EXPECT_FALSE(concat.IsRelevantParForReturnTypeDetermination(2));
  EXPECT_FALSE(concat.IsRelevantParForReturnTypeDetermination(-1));
  EXPECT_EQ(concat.retType.GetType(), TYVAR_ANY_STRING);
  EXPECT_EQ(concat.parTypes[0].GetType(), TYVAR_ANY_STRING);
  EXPECT_EQ(concat.description,
            L"Character string concatenation\n\nExamples:\n\tOUT := CONCAT( 'AB', 'CD' );\t(* OUT = 'ABCD' *)");
  EXPECT_EQ(concat.category, L"String");
  EXPECT_EQ(concat.parDescriptions[0], L"First character string");
  // Comparing addresses shows that both spellings lead to the same stored entry and that the
  // lookup makes no copy.
  EXPECT_EQ(&concat, &GetNativeFunctionInfo(L"CONCAT", nullptr)) << "one stored signature";
}

TEST(NativeFunctions, FixedResultTypes) {
  const CPlcFunTypeDef& len = Info(L"LEN");
  EXPECT_TRUE(len.HasDeterminedReturnType());
  EXPECT_EQ(len.retType.GetType(), TYVAR_UINT);
  EXPECT_EQ(len.parTypes.at(0).GetType(), TYVAR_ANY_STRING);
  EXPECT_FALSE(len.IsRelevantParForReturnTypeDetermination(0));

  const CPlcFunTypeDef& toString = Info(L"TO_STRING");
  EXPECT_EQ(toString.retType.GetType(), TYVAR_STRING);
  // The result carries a string length of 32, whereas the format parameter further down has 0. A
  // length is thus set separately for result and parameters.
  EXPECT_EQ(toString.retType.GetStrLen(), 32);
  const CPlcFunTypeDef& toWString = Info(L"TO_WSTRINGFORMAT");
  EXPECT_EQ(toWString.retType.GetType(), TYVAR_WSTRING);
  EXPECT_EQ(toWString.retType.GetStrLen(), 32);
  ASSERT_EQ(toWString.parNames.size(), 2u);
  EXPECT_EQ(toWString.parNames[1], L"FMT");
  EXPECT_EQ(toWString.parTypes[1].GetType(), TYVAR_WSTRING);
  EXPECT_EQ(toWString.parTypes[1].GetStrLen(), 0);
  EXPECT_EQ(toWString.parDescriptions[1], L"Format specifier, in printf style");

  // A plain conversion: one untyped input without description.
  const CPlcFunTypeDef& toInt = Info(L"to_int");
  EXPECT_TRUE(toInt.HasDeterminedReturnType());
  EXPECT_EQ(toInt.retType.GetType(), TYVAR_INT);
  ASSERT_EQ(toInt.parTypes.size(), 1u);
  // An input that is not restricted has the type TYVAR_NONE, which is different from the
  // TYVAR_UNDEF that marks the result of an unknown function.
  EXPECT_EQ(toInt.parTypes[0].GetType(), TYVAR_NONE);
  EXPECT_EQ(toInt.parNames[0], L"#0");
  EXPECT_EQ(toInt.parDescriptions[0], L"");
  EXPECT_EQ(toInt.category, L"Conversion");
  EXPECT_TRUE(StartsWith(toInt.description, L"Conversion to INT\n"));
}

TEST(NativeFunctions, UnknownNameGivesTheEmptySignature) {
  // Starts as true, so the test notices if the lookup fails to reset it.
  bool found = true;
  const CPlcFunTypeDef& none = GetNativeFunctionInfo(L"MyFunc", &found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(none.name.IsEmpty());
  EXPECT_EQ(none.retType.GetType(), TYVAR_UNDEF);
  EXPECT_EQ(none.numPars, 0);
  EXPECT_TRUE(none.parTypes.empty());
  EXPECT_TRUE(none.parNames.empty());
  EXPECT_EQ(none.retTypeFirstPar, -1);
  EXPECT_EQ(none.retTypeLastPar, -1);
  // The empty signature also counts as having a determined return type, because its result is not
  // generic. A caller has to use the found flag to recognise an unknown function.
  EXPECT_TRUE(none.HasDeterminedReturnType());
  // A null found pointer is accepted, for known and unknown names.
  EXPECT_EQ(&GetNativeFunctionInfo(L"MyFunc", nullptr), &none);
  EXPECT_EQ(GetNativeFunctionInfo(L"ABS", nullptr).name, L"ABS");
  // A null name is treated like an unknown one and gives the same shared empty signature.
  EXPECT_EQ(&GetNativeFunctionInfo(nullptr, &found), &none);
  EXPECT_FALSE(found);
}

TEST(NativeFunctions, SelectorsLieOutsideTheDecidingRange) {
  for (const wchar_t* name : {L"SEL", L"MUX"}) {
    const CPlcFunTypeDef& def = Info(name);
    // Parameter 0 only chooses between the inputs, so its type must not influence the result. The
    // range 1 to 2 leaves it out, and index 3 lies beyond the range again.
    EXPECT_EQ(def.retTypeFirstPar, 1) << Narrow(def.name);
    EXPECT_EQ(def.retTypeLastPar, 2) << Narrow(def.name);
    EXPECT_FALSE(def.IsRelevantParForReturnTypeDetermination(0)) << Narrow(def.name);
    EXPECT_TRUE(def.IsRelevantParForReturnTypeDetermination(1)) << Narrow(def.name);
    EXPECT_TRUE(def.IsRelevantParForReturnTypeDetermination(2)) << Narrow(def.name);
    EXPECT_FALSE(def.IsRelevantParForReturnTypeDetermination(3)) << Narrow(def.name);
  }
  const CPlcFunTypeDef& sel = Info(L"SEL");
  ASSERT_EQ(sel.parNames.size(), 3u);
  EXPECT_EQ(sel.parNames[0], L"G");
  EXPECT_EQ(sel.parNames[1], L"In0");
  EXPECT_EQ(sel.parTypes[0].GetType(), TYVAR_BOOL);
  EXPECT_EQ(sel.parDescriptions[2], L"2st input");
}

TEST(NativeFunctions, PointerParametersGetTheirPointedType) {
  const CPlcFunTypeDef& split = Info(L"SPLIT_DATE");
  ASSERT_EQ(split.numPars, 4);
  ASSERT_EQ(split.parTypes.size(), 4u);
  EXPECT_EQ(split.retType.GetType(), TYVAR_BOOL);
  EXPECT_EQ(split.parTypes[0].GetType(), TYVAR_ANY_DATE);
  EXPECT_EQ(split.parTypes[0].GetAddressedType(), TYVAR_NONE) << "the entry of a non-pointer is ignored";
  for (int i = 1; i <= 3; ++i) {
    // Parameter 0 is the date to split; 1 to 3 are pointers through which the parts are returned.
    // For these the signature needs two types: the pointer itself and the INT it points to.
    EXPECT_EQ(split.parTypes[static_cast<std::size_t>(i)].GetType(), TYVAR_POINTER) << i;
    EXPECT_EQ(split.parTypes[static_cast<std::size_t>(i)].GetAddressedType(), TYVAR_INT) << i;
    EXPECT_EQ(split.parDescriptions[static_cast<std::size_t>(i)], L"INT Pointer variable.") << i;
  }
  EXPECT_EQ(split.parNames[1], L"year");
  EXPECT_EQ(split.category, L"Date");
  EXPECT_TRUE(StartsWith(split.description, L"Split a date into year, month and day integer pointer vabiables."));
}

TEST(NativeFunctions, TextsOfTheStringTable) {
  const CPlcFunTypeDef& mid = Info(L"MID");
  // The texts are compared literally with those of the string table, so a change of wording there
  // has to be followed here.
  EXPECT_TRUE(StartsWith(mid.description, L"L characters of IN, beginning at the P-th"));
  EXPECT_EQ(mid.category, L"String");
  EXPECT_TRUE(StartsWith(Info(L"DELETE").description, L"Delete L characters of IN, beginning at the P-th character position"));
  EXPECT_TRUE(StartsWith(Info(L"FIND").description, L"Find the character position of the beginning of the first occurrence of IN2 in IN1"));
  EXPECT_EQ(Info(L"ROL").parDescriptions.at(1), L"Original data");
  EXPECT_TRUE(StartsWith(Info(L"CONCAT_TOD").description, L"Concatenate a a TIME_OF_DAY"));
  EXPECT_EQ(Info(L"NOT").category, L"Logic");
  EXPECT_EQ(Info(L"SHL").category, L"Bit shift");
  EXPECT_EQ(Info(L"LIMIT").category, L"Selection");
  EXPECT_EQ(Info(L"SPLIT_DT").category, L"Date and Time");
  EXPECT_EQ(Info(L"ABS").category, L"Arithmetic");

  // Every description has its title line, and a text with examples has them in
  // the form "Examples:" after an empty line, each as tab, statement, tab, comment.
  for (const PLCOP_FUNTYPESDEF_INT_& row : GetNativeFunctionRows()) {
    const CPlcFunTypeDef& def = Info(row.name);
    const std::string text = Narrow(def.description);
    EXPECT_FALSE(text.empty()) << Narrow(def.name);
    EXPECT_FALSE(def.category.IsEmpty()) << Narrow(def.name);
    const std::size_t examples = text.find("\n\nExamples:\n");
    ASSERT_NE(examples, std::string::npos) << Narrow(def.name);
    // 12 is the length of the searched text: two newlines, the nine characters of "Examples:" and
    // one newline. The scan starts at the first example line.
    std::size_t line = examples + 12;
    while (line < text.size()) {
      // The last example has no newline, so find gives npos and the minimum turns it into the
      // text's length. The next start then lies past the end and the loop stops.
      const std::size_t end = std::min(text.find('\n', line), text.size());
      const std::string example = text.substr(line, end - line);
      EXPECT_EQ(example[0], '\t') << Narrow(def.name) << ": " << example;
      // Starts at 1 to skip the leading tab and find the one between statement and comment, as in
      // tab, "OUT := CONCAT( 'AB', 'CD' );", tab, "(* OUT = 'ABCD' *)".
      const std::size_t tab = example.find('\t', 1);
      ASSERT_NE(tab, std::string::npos) << Narrow(def.name) << ": " << example;
      EXPECT_EQ(example.substr(tab + 1, 3), "(* ") << Narrow(def.name);
      EXPECT_EQ(example.substr(example.size() - 3), " *)") << Narrow(def.name);
      line = end + 1;
    }
  }
}

TEST(NativeFunctions, TheTableHoldsEightyOneDistinctFunctions) {
  std::set<std::wstring> names;
  for (const PLCOP_FUNTYPESDEF_INT_& row : GetNativeFunctionRows()) {
    // insert reports false for a name that is already there, so a duplicate row fails here and not
    // only through the final count.
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(row.objType, 128);
    const CPlcFunTypeDef& def = Info(row.name);
    EXPECT_EQ(def.parTypes.size(), static_cast<std::size_t>(row.numPars));
    EXPECT_EQ(def.parNames.size(), static_cast<std::size_t>(row.numPars));
    EXPECT_EQ(def.parDescriptions.size(), static_cast<std::size_t>(row.numPars));
    // Checked in one direction only: a generic result type must be worked out from the parameters.
    // Nothing is claimed here about the other result types.
    if (def.retType.IsAnyType()) {
      EXPECT_FALSE(def.HasDeterminedReturnType()) << Narrow(def.name);
    }
  }
  // The number is repeated in the test of the filling below; adding or removing a row means
  // changing both.
  EXPECT_EQ(names.size(), 81u);
}

TEST(NativeFunctions, RowConversion) {
  // A row without parameters gives empty vectors; assigning a row replaces them.
  const PLCOP_FUNTYPESDEF_INT_ none = {L"NOPARS", 128, TYVAR_INT, 0, -1, -1, 0, nullptr, nullptr, nullptr, 1189,
                                       1254, nullptr};
  // Starts from a row with one parameter, so the assignment has something to remove. Entries kept
  // from the old row would no longer match the count of 0.
  CPlcFunTypeDef def(GetNativeFunctionRows()[0]);
  ASSERT_EQ(def.parTypes.size(), 1u);
  def = none;
  EXPECT_EQ(def.name, L"NOPARS");
  EXPECT_EQ(def.numPars, 0);
  EXPECT_TRUE(def.parTypes.empty());
  EXPECT_TRUE(def.parNames.empty());
  EXPECT_TRUE(def.parDescriptions.empty());
  EXPECT_EQ(def.retType.GetType(), TYVAR_INT);
  EXPECT_EQ(def.retType.GetStrLen(), 0);
  CPlcFunTypeDef copy;
  // Copying from another signature, unlike assigning a row, takes over the finished texts, which
  // the category shows.
  copy = def;
  EXPECT_EQ(copy.name, L"NOPARS");
  EXPECT_EQ(copy.category, L"Arithmetic");
}

TEST(NativeFunctions, AGenericResultWithoutDecidingRangeStopsTheFilling) {
  // The middle row has a generic result, but its range from 0 to -1 is empty, so no parameter
  // could decide the type.
  const PLCOP_FUNTYPESDEF_INT_ rows[] = {
      {L"FIRST", 128, TYVAR_INT, 0, -1, -1, 0, nullptr, nullptr, nullptr, 1189, 1254, nullptr},
      {L"BAD", 128, TYVAR_ANY_NUM, 1, 0, -1, 0, nullptr, nullptr, nullptr, 1189, 1254, nullptr},
      {L"LATER", 128, TYVAR_INT, 0, -1, -1, 0, nullptr, nullptr, nullptr, 1189, 1254, nullptr},
  };
  ProgramErrorCapture capture;
  CPlcNativeFunctionMap map;
  EXPECT_FALSE(FillNativeFunctionMap(rows, map));
  EXPECT_EQ(capture.Count(), 1u);
  // Filling stops at the faulty row without undoing anything: the row before it stays in the map,
  // and the one after it is never entered. A caller that gets false holds a partial map.
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, L"FIRST");
  // The library's own table is sound.
  CPlcNativeFunctionMap full;
  EXPECT_TRUE(FillNativeFunctionMap(GetNativeFunctionRows(), full));
  EXPECT_EQ(full.size(), 81u);
  // The count is still the 1 from the faulty rows, so filling from the real table raised no
  // program error.
  EXPECT_EQ(capture.Count(), 1u);
}

namespace {
// Puts every text into brackets.
class BracketDictionary : public CDictionaryMng {
 public:
  // The original stays readable between the brackets, so a test can tell both that a text was
  // translated and which one it was.
  CString Translate(const wchar_t* text) override { return CString(L"[") + text + L"]"; }
};
}  // namespace

// The catalogue is built on first use with the texts of that moment, so the
// lookup runs in a fresh copy of this program in which nothing has used it.
TEST(NativeFunctions, TextsAreTranslatedWhenADictionaryIsRegistered) {
  // In this style GoogleTest starts the program again for the death test, which gives the child
  // process a catalogue that has not been built yet. A plain fork would inherit one already filled
  // by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code, 0 if the texts were translated. The description opens
  // with a bracket before its title, while the parameter name "#0" must stay as it is. The
  // dictionary is a local object, so it is unregistered before the process exits.
  EXPECT_EXIT(
      {
        BracketDictionary dictionary;
        CGlobalObjectsCollection::RegisterObject(L"DICTIONARY", &dictionary);
        const CPlcFunTypeDef& abs = GetNativeFunctionInfo(L"ABS", nullptr);
        const bool translated = abs.category == L"[Arithmetic]" &&
                                abs.parDescriptions.at(0) == L"[Value to get the absolute value for]" &&
                                StartsWith(abs.description, L"[Absolute value\n") && abs.parNames.at(0) == L"#0";
        CGlobalObjectsCollection::UnregisterObject(L"DICTIONARY");
        std::exit(translated ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
