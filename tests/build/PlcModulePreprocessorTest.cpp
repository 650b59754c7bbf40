/*
 * Drives the module preprocessor and the initial-value resolver over small modules assembled in
 * memory. A test fills the lists of the fixture's module, adjusts the environment record if it
 * needs to, then constructs a driver and runs either the whole build or one phase. The outcome is
 * read back from the shared error collection, the recorded progress texts and the links between
 * programs and tasks. Error records are found by letter and code, general messages by their
 * translated text. The environment has to be complete before the driver is constructed, and a
 * driver serves for one Execute call.
 */
#include "build/PlcModulePreprocessor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcTask.h"
#include "core/RKPlcCmpApp.h"
#include "platform/AsyncState.h"
#include "platform/ProgramError.h"
#include "types/PlcEnum.h"
#include "types/PlcStruct.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

namespace {

// Keeps the calls in two parallel vectors, so texts[i] and values[i] belong to the same call. The
// text is copied into a std::wstring, which lets a test compare the sequence of phases after the
// driver has finished with its own strings.
class RecordingProgress : public CPlcProgressSink {
 public:
  void ShowProgress(const CString& text, int value) override {
    texts.emplace_back(text.GetString());
    values.push_back(value);
  }
  std::vector<std::wstring> texts;
  std::vector<int> values;
};

// The variable is created with new and is not deleted by the tests; they append it to a list of
// the module or of an object in it. The line is stored zero-based, as the source reference holds
// it, so 7 here shows up as 8 in a message.
CPlcVar* MakeVar(const wchar_t* name, const wchar_t* type, int line = 0) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(type);
  var->AccessSourceRef().m_nLine = line;
  return var;
}

// The list takes the pointer itself, so the returned program is the one the driver works on and
// its owner can be checked afterwards. No task is linked here; that needs AddProgramToTask.
CPlcProgram* AddProgram(CPlcModule& module, const wchar_t* name) {
  auto* program = new CPlcProgram();
  program->SetName(name);
  module.AccessProgramsList().AddTail(program);
  return program;
}

// Gives the first match in the order the errors were added, or nullptr. The result points into the
// collection, so it is good only while that collection lives and is not changed.
const PLCERRREC* FindRecord(const CPlcErrors& errors, wchar_t letter, int code) {
  for (const PLCERRREC& record : errors)
    if (record.letter == letter && record.code == code) return &record;
  return nullptr;
}

// General messages carry no letter and code to search for here, so the expected text is loaded by
// its id. The check then does not depend on the wording or the language.
bool HasGeneric(const CPlcErrors& errors, UINT textId) {
  return errors.IsErrorString(LoadTranslatedString(textId).GetString());
}

// The code the initial-value parser gives for a text.
int ParseCode(const wchar_t* text) {
  // Taking the code from the parser itself keeps the expectations in step with it: a test asks for
  // the code of its faulty text instead of fixing a number.
  CPlcInit init;
  init.SetInitString(text);
  return init.UpdateValues();
}

// Text ids for LoadTranslatedString. The text for a list file that could not be opened is a format
// string that takes the path, so it has to be formatted before it is compared.
constexpr UINT kTextCancelled = 3260;
constexpr UINT kTextListFileNotOpened = 3262;
constexpr UINT kTextSecondRun = 3266;

// GoogleTest builds a new fixture for each test, so errors and progress never carry over. Drivers
// are locals of the test body and are gone before the members they were given are destroyed.
class PlcModulePreprocessorTest : public ::testing::Test {
 protected:
  PlcModulePreprocessorTest() {
    env.pProgress = &progress;
    // Five different texts make it visible which slot a phase used. The slot numbers are not the
    // running order: the front phases show slot 1, then 5, then 3.
    env.progressText1 = L"types";
    env.progressText2 = L"two";
    env.progressText3 = L"tasks";
    env.progressText4 = L"four";
    env.progressText5 = L"variables";
  }

  CPlcModule module{L"M", PLCMODULE_STANDARD};
  CPlcErrors errors;
  CPlcObjList operators{true, false, nullptr};
  RecordingProgress progress;
  // Passed to the driver's constructor, so a test that wants another sink or an async state sets
  // it here first.
  CPlcModulePreprocessorEnv env;
  CPlcModulePreprocessorListFiles files;
};

// ---------------------------------------------------------------------------
// Construction

TEST_F(PlcModulePreprocessorTest, ConstructorsInstallTheRecursionDescriptions) {
  {
    // The driver has to be alive while these errors are added, but the records are read after it
    // has gone out of scope. Their texts must therefore not depend on the driver.
    CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
    errors.AddError(4097, L'X', nullptr, L"P");
    errors.AddError(4098, L'X', nullptr, L"S");
  }
  CPlcErrors other;
  // The short constructor, without environment and list files, has to install the descriptions as
  // well.
  CPlcModulePreprocessor plain(&module, &other, &operators);
  other.AddError(4098, L'X', nullptr);

  const PLCERRREC* pou = FindRecord(errors, L'X', 4097);
  const PLCERRREC* data = FindRecord(errors, L'X', 4098);
  ASSERT_NE(pou, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_NE(std::wstring(pou->GetText()).find(L"Recursive POU"), std::wstring::npos);
  EXPECT_NE(std::wstring(data->GetText()).find(L"Recursive data type"), std::wstring::npos);
  EXPECT_NE(std::wstring(FindRecord(other, L'X', 4098)->GetText()).find(L"Recursive data type"), std::wstring::npos);
}

TEST_F(PlcModulePreprocessorTest, RootObjectsAndDefaultRecords) {
  CPlcModulePreprocessor driver(&module, &errors, &operators);
  EXPECT_EQ(std::wstring(driver.GetDataRootObject().GetName().GetString()), L"_$$DUMMY_DATA_OBJECT$$_");
  EXPECT_EQ(std::wstring(driver.GetPOURootObject().GetName().GetString()), L"_$$DUMMY_POU_OBJECT$$_");
  const CPlcModulePreprocessorEnv& defaults = CPlcModulePreprocessor::DefaultEnv();
  EXPECT_EQ(defaults.pAsyncState, nullptr);
  EXPECT_EQ(defaults.pProgress, nullptr);
  EXPECT_FALSE(defaults.bListFiles || defaults.bStrictExternals || defaults.bProgramsVisible);
  const CPlcModulePreprocessorTimers& timers = driver.GetTimers();
  EXPECT_EQ(timers.reserved + timers.ilTicks + timers.stTicks + timers.stTempTicks, 0u);
  EXPECT_EQ(driver.GetPOUDependencyMap().GetCount(), 0);
  EXPECT_TRUE(driver.GetUnusedObjectsList().empty());

  std::map<CString, TYSOURCE> sources{{CString(L"P"), TYSOURCE_ST}};
  driver.SetPouSourceTypeMap(sources);
  // Hands the driver its own map. The setter must cope with source and target being the same
  // object; clearing first and copying afterwards would lose the entry.
  driver.SetPouSourceTypeMap(*driver.GetPouSourceTypeMap());
  ASSERT_EQ(driver.GetPouSourceTypeMap()->size(), 1u);
  EXPECT_EQ(driver.GetPouSourceTypeMap()->at(CString(L"P")), TYSOURCE_ST);
}

// ---------------------------------------------------------------------------
// Execute

// The front phases: types, variables, tasks. What follows them (the unit
// and data phases) decides the result; the ready flag follows that result.
TEST_F(PlcModulePreprocessorTest, ExecuteRunsTheFrontPhasesInOrder) {
  AddProgram(module, L"P");
  module.AddProgramToTask(L"P", L"T1");
  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);

  const bool built = driver.Execute(true);
  // Later phases may add further texts, so only the first three are compared. The size is asserted
  // first because begin() + 3 would otherwise run past the end.
  ASSERT_GE(progress.texts.size(), 3u);
  EXPECT_EQ(std::vector<std::wstring>(progress.texts.begin(), progress.texts.begin() + 3),
            (std::vector<std::wstring>{L"types", L"variables", L"tasks"}));
  for (int value : progress.values) EXPECT_EQ(value, 1);
  // The result itself is left open, but it has to be consistent: the ready flag equals it, and a
  // failed build leaves at least one error or general message behind.
  EXPECT_EQ(module.GetBuildSet().IsReady(), built);
  if (!built) {
    EXPECT_GE(errors.NumErrors() + errors.NumGenericMsgs(), 1);
  }
  // The task phase ran.
  EXPECT_EQ(module.GetProgramsList().GetHead()->GetOwner(), module.GetTasksList().GetHead());

  // The root nodes are the first nodes of both maps.
  const CPlcDependencyNode* pouRoot = driver.GetPOUDependencyMap().Find(&driver.GetPOURootObject());
  const CPlcDependencyNode* dataRoot = driver.GetDataDependencyMap().Find(&driver.GetDataRootObject());
  ASSERT_NE(pouRoot, nullptr);
  ASSERT_NE(dataRoot, nullptr);
  // Nodes are looked up by the address of the root object. Index 0 shows that the root was entered
  // before any other node of its map.
  EXPECT_EQ(pouRoot->GetIndex(), 0);
  EXPECT_EQ(dataRoot->GetIndex(), 0);

  // The memory report starts with the front phases' points.
  EXPECT_EQ(driver.GetTitle(), "** CPlcModulePreprocessor **");
  std::vector<std::string> points;
  for (const auto& point : driver.GetPoints()) points.push_back(point.text);
  ASSERT_GE(points.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(points.begin(), points.begin() + 3),
            (std::vector<std::string>{"CPlcModuleSymbols modSyms", "vpp.PreProcess()", "TaskPreprocess()"}));
}

TEST_F(PlcModulePreprocessorTest, WithoutProgressSinkNothingIsShown) {
  env.pProgress = nullptr;
  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  // The result does not matter here. What counts is that a null sink is accepted and is not
  // mistaken for a cancelled build.
  driver.Execute(false);
  EXPECT_TRUE(progress.texts.empty());
  EXPECT_FALSE(HasGeneric(errors, kTextCancelled));
}

TEST_F(PlcModulePreprocessorTest, SecondExecuteIsRefused) {
  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  driver.Execute(false);
  // Emptied between the runs, so a text found afterwards could only come from the second call,
  // which must be refused before it reaches the first phase.
  progress.texts.clear();
  EXPECT_FALSE(driver.Execute(false));
  EXPECT_TRUE(HasGeneric(errors, kTextSecondRun));
  EXPECT_TRUE(progress.texts.empty());
}

TEST_F(PlcModulePreprocessorTest, MissingModuleIsReportedAndFails) {
  // Set up before the driver runs, so that the program error raised for the null module is counted
  // here. The same mistake must also leave a general message in the error collection.
  ProgramErrorCapture capture;
  CPlcModulePreprocessor driver(nullptr, &errors, &operators, env, files);
  EXPECT_FALSE(driver.Execute(false));
  EXPECT_GE(capture.Count(), 1u);
  EXPECT_GE(errors.NumGenericMsgs(), 1);

  // With no error collection there is nowhere to report to, so the return value is the only sign
  // of failure, both for the full run and for the single phase.
  CPlcModulePreprocessor noErrors(&module, nullptr, &operators, env, files);
  EXPECT_FALSE(noErrors.Execute(false));
  EXPECT_FALSE(noErrors.PreProcessVariables());
}

TEST_F(PlcModulePreprocessorTest, CancellationStopsTheBuildWithAMessage) {
  CAsyncState state;
  CAsyncState host;
  state.Connect(host);
  env.pAsyncState = &state;
  // The driver knows only the connected state, not the host. The break asked for at the host has
  // to reach it through that connection, and it is pending before Execute starts.
  host.RequestBreak();
  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  EXPECT_FALSE(driver.Execute(false));
  EXPECT_TRUE(HasGeneric(errors, kTextCancelled));
  EXPECT_FALSE(module.GetBuildSet().IsReady());
}

TEST_F(PlcModulePreprocessorTest, TypeErrorStopsBeforeTheVariablePhase) {
  auto* typeDef = new CPlcTypeDef();
  typeDef->SetName(L"Loop");
  // The type definition names itself as its type, the shortest possible recursion. It is found in
  // the type phase, so the text of the variable phase never appears.
  typeDef->GetType().SetType(L"Loop");
  module.AccessTypeDefsList().AddTail(typeDef);
  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  EXPECT_FALSE(driver.Execute(false));
  EXPECT_NE(FindRecord(errors, L'G', 8195), nullptr);
  EXPECT_EQ(progress.texts, (std::vector<std::wstring>{L"types"}));
}

// ---------------------------------------------------------------------------
// Variable phase

TEST_F(PlcModulePreprocessorTest, UnparsableInitialValueIsReportedAtTheVariableAndStopsTheBuild) {
  const wchar_t* bad = L"[1, 2";
  const int code = ParseCode(bad);
  // Guards the test itself: if the parser accepted this text, the search for the code below would
  // prove nothing.
  ASSERT_NE(code, 0);

  CPlcProgram* program = AddProgram(module, L"P");
  CPlcVar* local = MakeVar(L"count", L"INT", 7);
  local->GetInit().SetInitString(bad);
  program->AccessVarList().AddTail(local);
  // A second faulty variable in a later list is still checked.
  CPlcVar* global = MakeVar(L"g", L"INT", 3);
  global->GetInit().SetInitString(bad);
  module.AccessGlobalVars().AddTail(global);

  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  // Both faults lie in the same phase, which goes through its lists to the end before the build
  // stops. Hence two errors, but no text of the task phase.
  EXPECT_FALSE(driver.Execute(false));
  EXPECT_EQ(errors.NumErrors(), 2);
  const PLCERRREC* record = FindRecord(errors, L'C', code);
  ASSERT_NE(record, nullptr);
  ASSERT_NE(record->param1, nullptr);
  EXPECT_EQ(std::wstring(record->param1->GetString()), L"count");
  // Stored on zero-based line 7: the message names line 8.
  EXPECT_EQ(record->srcRef.m_nLine, 8);
  // The records follow the order of checking: the variables of programs come before the global
  // ones.
  EXPECT_EQ(std::wstring(errors.begin()->param1->GetString()), L"count");
  EXPECT_EQ(std::wstring(std::next(errors.begin())->param1->GetString()), L"g");
  EXPECT_EQ(progress.texts, (std::vector<std::wstring>{L"types", L"variables"}));
  EXPECT_EQ(errors.NumGenericMsgs(), 0);
}

TEST_F(PlcModulePreprocessorTest, UnknownAliasGives16396AlongsideABadInitialValue) {
  // Only one alias is known. The variable using it must take over class and index, while the other
  // gets the alias error.
  std::map<CString, DataBlockAliasTranslationData> aliases;
  DataBlockAliasTranslationData known;
  known.dataBlockClass = CLSVAR_M;
  known.dataType = BTYVAR_W;
  known.dataBlockIndex = 4;
  aliases[CString(L"Known")] = known;
  module.SetDatablockAliases(aliases);

  CPlcVar* good = MakeVar(L"ok", L"WORD");
  good->AccessLocation()->SetDataBlockAlias(L"Known");
  CPlcVar* unknown = MakeVar(L"lost", L"WORD");
  unknown->AccessLocation()->SetDataBlockAlias(L"Nowhere");
  unknown->GetInit().SetInitString(L"[1, 2");
  module.AccessGlobalVars().AddTail(good);
  module.AccessGlobalVars().AddTail(unknown);

  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  EXPECT_FALSE(driver.PreProcessVariables());
  // Exactly two, both from the same variable: the failed alias does not keep its initial value
  // from being checked, and the variable with the known alias adds nothing.
  EXPECT_EQ(errors.NumErrors(), 2);
  const PLCERRREC* alias = FindRecord(errors, L'C', 16396);
  ASSERT_NE(alias, nullptr);
  EXPECT_EQ(std::wstring(alias->param1->GetString()), L"lost");
  EXPECT_NE(FindRecord(errors, L'C', ParseCode(L"[1, 2")), nullptr);
  EXPECT_EQ(good->GetLocation().GetDataBlockClass(), CLSVAR_M);
  EXPECT_EQ(good->GetLocation().GetDataBlockIndex(), 4);
}

TEST_F(PlcModulePreprocessorTest, VariablesOfEveryListAreChecked) {
  const wchar_t* bad = L"(a := ";
  auto* structure = new CPlcStruct();
  structure->SetName(L"S");
  CPlcVar* member = MakeVar(L"member", L"INT");
  member->GetInit().SetInitString(bad);
  structure->AccessElemementsList().AddTail(member);
  module.AccessStructsList().AddTail(structure);

  auto* typeDef = new CPlcTypeDef();
  // A type definition is itself a variable, so its own initial value is checked and reported under
  // its own name.
  typeDef->SetName(L"TD");
  typeDef->GetType().SetType(L"INT");
  typeDef->GetInit().SetInitString(bad);
  module.AccessTypeDefsList().AddTail(typeDef);

  auto* enumeration = new CPlcEnum();
  enumeration->SetName(L"E");
  CPlcVar* element = new CPlcVar();
  element->SetName(L"x");
  element->GetInit().SetInitString(bad);
  ASSERT_TRUE(enumeration->AddElement(element));
  module.AccessEnumsList().AddTail(enumeration);

  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  EXPECT_FALSE(driver.PreProcessVariables());
  std::vector<std::wstring> names;
  for (const PLCERRREC& record : errors) names.emplace_back(record.param1 ? record.param1->GetString() : L"");
  // The order is that of the list kinds, not of insertion: the type definition was added before
  // the enumeration but is reported last.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"member", L"x", L"TD"}));
}

// ---------------------------------------------------------------------------
// Task phase

TEST_F(PlcModulePreprocessorTest, ProgramIsOwnedByTheLastTaskThatRunsIt) {
  CPlcProgram* p = AddProgram(module, L"P");
  CPlcProgram* idle = AddProgram(module, L"Idle");
  CPlcProgram* other = AddProgram(module, L"Q");
  ASSERT_NE(module.AddProgramToTask(L"P", L"T1"), nullptr);
  ASSERT_NE(module.AddProgramToTask(L"Q", L"T1"), nullptr);
  // The lower-case name must still find program P. P now runs in T1 and T2, and the later task
  // becomes its owner, while Q stays with T1.
  ASSERT_NE(module.AddProgramToTask(L"p", L"T2"), nullptr);
  CPlcObject* t1 = module.GetTasksList().FindByName(L"T1");
  CPlcObject* t2 = module.GetTasksList().FindByName(L"T2");
  idle->SetOwner(t1);  // stale link from an earlier build

  CPlcModulePreprocessor driver(&module, &errors, &operators, env, files);
  EXPECT_TRUE(driver.TaskPreprocess());
  EXPECT_EQ(p->GetOwner(), t2);
  EXPECT_EQ(other->GetOwner(), t1);
  EXPECT_EQ(idle->GetOwner(), nullptr);
}

// ---------------------------------------------------------------------------
// List files

TEST_F(PlcModulePreprocessorTest, ListFilesOpenThoseTheyCanAndReportTheOthers) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "rk_driver_listfiles";
  std::filesystem::create_directories(dir);
  const std::wstring st = (dir / "unit.st.lst").wstring();
  const std::wstring deps = (dir / "deps.lst").wstring();
  // The parent directory is never created, so opening this file is bound to fail on an otherwise
  // usable path.
  const std::wstring missing = (dir / "no-such-dir" / "ld.lst").wstring();

  {
    CPlcModulePreprocessorListFiles lists;
    EXPECT_EQ(lists.GetSTLstFilePtr(), nullptr);
    // A null or empty path means that the list is not wanted: it gives no file and no message.
    // Only the path that cannot be opened is reported, which makes one message in total.
    lists.Intialize(st.c_str(), nullptr, missing.c_str(), L"", nullptr, deps.c_str(), &errors);
    ASSERT_NE(lists.GetSTLstFilePtr(), nullptr);
    ASSERT_NE(lists.GetDepsLstFilePtr(), nullptr);
    EXPECT_EQ(lists.GetFBDLstFilePtr(), nullptr);
    EXPECT_EQ(lists.GetLDLstFilePtr(), nullptr);
    EXPECT_EQ(lists.GetSFCLstFilePtr(), nullptr);
    EXPECT_EQ(lists.GetMACROLstFilePtr(), nullptr);
    lists.GetSTLstFilePtr()->WriteString(L"line\n");
  }
  EXPECT_EQ(errors.NumGenericMsgs(), 1);
  CString expected;
  expected.Format(LoadTranslatedString(kTextListFileNotOpened).GetString(), missing.c_str());
  EXPECT_TRUE(errors.IsErrorString(expected.GetString()));
  // Read after the block above has destroyed the list files and so closed them. "line" and the
  // newline make 5 bytes, so the wide text is written with one byte per character and no added
  // carriage return.
  EXPECT_EQ(std::filesystem::file_size(dir / "unit.st.lst"), 5u);

  // Without an error collection a failure stays silent.
  CPlcModulePreprocessorListFiles quiet;
  quiet.Intialize(nullptr, nullptr, missing.c_str(), nullptr, nullptr, nullptr);
  EXPECT_EQ(quiet.GetLDLstFilePtr(), nullptr);
  std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------------------
// Initial-value resolvers

CPlcVar* AddConstant(CPlcModule& module, const wchar_t* name, const wchar_t* init) {
  CPlcVar* var = MakeVar(name, L"DINT");
  var->SetAttr(ATTVAR_CONSTANT);
  var->GetInit().SetInitString(init);
  // Checked at once, because a constant the list refused would otherwise show up much later as an
  // unresolved name.
  EXPECT_TRUE(module.AccessGlobalVars().AddTail(var));
  return var;
}

TEST_F(PlcModulePreprocessorTest, ResolverFollowsConstantsLiteralsAndEnumerationNames) {
  AddConstant(module, L"Base", L"5");
  AddConstant(module, L"Derived", L"Base");
  auto* enumeration = new CPlcEnum();
  enumeration->SetName(L"Color");
  // The elements have no initial values, so they are numbered from 0 in order of insertion: Red is
  // 0 and Green is 1.
  for (const wchar_t* name : {L"Red", L"Green"}) {
    CPlcVar* element = new CPlcVar();
    element->SetName(name);
    ASSERT_TRUE(enumeration->AddElement(element));
  }
  module.AccessEnumsList().AddTail(enumeration);

  CPlcInitResolver resolver(&module);
  // Resolved in two steps: Derived names Base, and Base holds 5.
  EXPECT_EQ(static_cast<__int64>(resolver.ResolveSymbol(L"Derived").Value()), 5);
  EXPECT_EQ(static_cast<__int64>(resolver.ResolveSymbol(L"Color#Green").Value()), 1);
  EXPECT_EQ(static_cast<__int64>(resolver.ResolveSymbol(L"16#10").Value()), 16);
  EXPECT_EQ(resolver.ResolveSymbol(L"Unknown").Type(), INITK_UNDEF);
  EXPECT_EQ(resolver.ResolveMultiplicity(L"Base"), 5);

  CPlcVar* user = MakeVar(L"user", L"DINT");
  user->GetInit().SetInitString(L"Derived");
  module.AccessGlobalVars().AddTail(user);
  // Process works on the variable's own initial value: the name Derived is replaced by the number
  // 5, so the entry is numeric afterwards.
  EXPECT_EQ(resolver.Process(user->GetInit(), nullptr), INIT_OK);
  EXPECT_EQ(user->GetInit()[0].Get().Type(), INITK_NUM);
  EXPECT_EQ(static_cast<__int64>(user->GetInit()[0].Get().Value()), 5);
  // Still false although a name could not be resolved above: an unknown name is undefined, not
  // circular.
  EXPECT_FALSE(resolver.FoundCircular());
}

TEST_F(PlcModulePreprocessorTest, ResolverAnswersCircularForConstantsThatLeadBackToThemselves) {
  CPlcVar* a = AddConstant(module, L"A", L"B");
  AddConstant(module, L"B", L"C");
  AddConstant(module, L"C", L"A");
  CPlcVar* self = AddConstant(module, L"Self", L"Self + 1");

  CPlcInitResolver resolver(&module);
  EXPECT_EQ(resolver.Process(a->GetInit(), nullptr), INIT_CIRCULAR);
  EXPECT_TRUE(resolver.FoundCircular());
  // Each start gets a resolver of its own, since the circular flag belongs to the resolver and
  // could otherwise be left over from the previous case.
  CPlcInitResolver second(&module);
  EXPECT_EQ(second.Process(self->GetInit(), nullptr), INIT_CIRCULAR);

  // A plain variable naming a constant of the cycle.
  CPlcVar* user = MakeVar(L"user", L"DINT");
  user->GetInit().SetInitString(L"B");
  module.AccessGlobalVars().AddTail(user);
  CPlcInitResolver third(&module);
  // The variable is not part of the cycle; running into it through B is enough for the circular
  // answer.
  EXPECT_EQ(third.Process(user->GetInit(), nullptr), INIT_CIRCULAR);
}

TEST_F(PlcModulePreprocessorTest, ResolverBoundsLongChains) {
  // A chain longer than the bound is refused instead of recursing without end.
  const int length = CPlcInitResolver::kMaxDepth + 10;
  // Builds K0 -> K1 -> ... with the value 1 in the last one. With a bound of 20, for example,
  // there would be 30 constants, K0 to K29.
  for (int i = 0; i < length; ++i) {
    CString name, init;
    name.Format(L"K%d", i);
    if (i + 1 < length) init.Format(L"K%d", i + 1);
    else init = L"1";
    AddConstant(module, name.GetString(), init.GetString());
  }
  CPlcInitResolver resolver(&module);
  EXPECT_EQ(resolver.ResolveSymbol(L"K0").Type(), INITK_UNDEF);
  // An overlong chain is flagged like a cycle, although this one does end. The flag therefore
  // means that resolving was given up, not that a loop was proven.
  EXPECT_TRUE(resolver.FoundCircular());
  CPlcInitResolver shorter(&module);
  CString start;
  start.Format(L"K%d", length - 5);
  // The same chain entered near its end, four steps before the last constant, resolves normally.
  // So the distance still to go counts, not the number of constants in the module.
  EXPECT_EQ(static_cast<__int64>(shorter.ResolveSymbol(start.GetString()).Value()), 1);
}

}  // namespace
