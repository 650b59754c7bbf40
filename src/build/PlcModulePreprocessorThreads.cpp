// One pass of the unit phase compiled on several threads. Each unit of the
// pass is compiled whole on one thread, with a compile context, a symbol
// scope, an IL message sink and a message collection of that thread; what
// the unit leaves for the build is kept with the unit and merged on the
// caller's thread in the order of the pass, as the one-thread compile would
// have left it:
// - its messages, in the order the unit produced them;
// - the text it wrote into the list files;
// - the numbers of its instructions and label targets, which one compile
//   context counts on from unit to unit through the pass;
// - its source types.
// The timer ticks of every unit compiled are added.
// The one-thread compile stops at the first unit that fails: the units after
// it may have been compiled here too, but nothing of theirs is merged, and
// the build ends there as it does with one thread.
//
// The units of one pass do not call each other's compiled code: a unit is
// queued only by the units of an earlier pass, and a compile reads the
// declarations of the units it calls, which no compile changes.

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "build/PlcCode.h"
#include "build/PlcModulePreprocessor.h"
#include "core/PlcErrors.h"
#include "core/PlcFunctionBlock.h"
#include "core/PlcModuleSymbols.h"
#include "core/PlcObjList.h"
#include "core/PlcProgram.h"
#include "parse/PPlcModule.h"
#include "parse/STGrammar.h"
#include "platform/XMLDocument.h"

namespace {

// The list files a unit may write, in the order of the file record.
enum ListSlot { kListST, kListFBD, kListLD, kListSFC, kListMACRO, kListSlots };

// What one unit of the pass leaves, until it is merged.
struct UnitResult {
  bool ok = false;
  std::exception_ptr failure;
  CPlcErrors messages;
  std::string lists[kListSlots];  // as UTF-8
  std::map<CString, TYSOURCE> sourceTypes;
  std::int32_t firstInstruction = 0;  // the thread's instruction counter before the unit
  std::int32_t instructions = 0;      // instruction numbers the unit took
};

void AddTimers(CPlcModulePreprocessorTimers& into, const CPlcModulePreprocessorTimers& from) {
  into.reserved += from.reserved;
  into.ilTicks += from.ilTicks;
  into.stTicks += from.stTicks;
  into.ldTicks += from.ldTicks;
  into.ld2Ticks += from.ld2Ticks;
  into.fbdTicks += from.fbdTicks;
  into.sfcTicks += from.sfcTicks;
  into.ilParseTicks += from.ilParseTicks;
  into.stParseTicks += from.stParseTicks;
  into.stGenerateTicks += from.stGenerateTicks;
  into.stStatementTicks += from.stStatementTicks;
  into.stTempTicks += from.stTempTicks;
}

// Moves the instruction numbers of one unit's code by offset.
void ShiftCode(CPlcProgram& unit, std::int32_t offset) {
  CPlcCode& code = unit.AccessCode();
  for (CPlcObject* object : code.GetInstrList())
    if (CPlcInstr* instr = object->GetAsInstruction()) instr->SetPosition(instr->GetPosition() + offset);
  for (CPlcObject* object : code.GetLabelList())
    if (auto* label = dynamic_cast<CPlcLabel*>(object)) label->SetTarget(label->GetTarget() + offset);
}

// The unit and, for a function block, its methods: what ParseCode compiles for one entry.
void ShiftUnit(CPlcObject* object, std::int32_t offset) {
  if (offset == 0) return;
  CPlcProgram* unit = CPlcObject::GetAsPOU(object);
  if (unit == nullptr) return;
  ShiftCode(*unit, offset);
  if (const CPlcFunctionBlock* block = unit->GetAsFunctionBlock())
    for (CPlcObject* method : block->GetMethods())
      if (CPlcProgram* methodUnit = CPlcObject::GetAsPOU(method)) ShiftCode(*methodUnit, offset);
}

}  // namespace

bool CPlcModulePreprocessor::POUListPreprocessThreaded(CPlcObjList* list, CPlcModuleSymbols* symbols) {
  const std::vector<CPlcObject*> units(list->begin(), list->end());
  std::vector<UnitResult> results(units.size());
  // Every list file the build writes gets a text of its own per unit.
  CStdioFile* files[kListSlots] = {};
  if (m_pEnv->bListFiles) {
    files[kListST] = m_pFiles->GetSTLstFilePtr();
    files[kListFBD] = m_pFiles->GetFBDLstFilePtr();
    files[kListLD] = m_pFiles->GetLDLstFilePtr();
    files[kListSFC] = m_pFiles->GetSFCLstFilePtr();
    files[kListMACRO] = m_pFiles->GetMACROLstFilePtr();
  }
  CPlcModule* const scopeModule = symbols->GetPlcModule(0);
  const bool strictExternals = symbols->GetStrictExternals();
  const bool programsVisible = symbols->GetProgramsVisible();

  std::atomic<std::size_t> next{0};
  // The collection's tables that the compiles install, per thread.
  std::vector<CPlcErrors> threadMessages(static_cast<std::size_t>(std::min<std::size_t>(m_nThreads, units.size())));
  // Per thread: the compile context (its IL instruction counter runs on
  // from unit to unit, as with one thread) and its timer ticks.
  std::vector<CPlcModulePreprocessorTimers> threadTimers(threadMessages.size());
  auto work = [&](std::size_t thread) {
    CPlcErrors& messages = threadMessages[thread];
    CMsgParser sink;
    CPlcModuleSymbols scope(scopeModule, strictExternals, programsVisible);
    messages.CopySettings(*m_pErrors);
    CStdioFile unitFiles[kListSlots];
    CPPlcModule compiler;
    SetUpCompiler(compiler, &sink, &messages, &scope);
    if (m_pEnv->bListFiles) {
      compiler.SetSTLstFile(files[kListST] != nullptr ? &unitFiles[kListST] : nullptr);
      compiler.SetFBDLstFile(files[kListFBD] != nullptr ? &unitFiles[kListFBD] : nullptr);
      compiler.SetLDLstFile(files[kListLD] != nullptr ? &unitFiles[kListLD] : nullptr);
      compiler.SetSFCLstFile(files[kListSFC] != nullptr ? &unitFiles[kListSFC] : nullptr);
      compiler.SetMACROLstFile(files[kListMACRO] != nullptr ? &unitFiles[kListMACRO] : nullptr);
    }
    for (std::size_t index = next.fetch_add(1); index < units.size(); index = next.fetch_add(1)) {
      UnitResult& result = results[index];
      try {
        for (int slot = 0; slot < kListSlots; ++slot)
          if (files[slot] != nullptr) unitFiles[slot].Open(result.lists[slot]);
        compiler.ClearPouSourceTypeMap();
        const std::int32_t before = compiler.GetILCodeParser().GetInstructionCounter();
        CPlcObjList one(true, false, nullptr);
        one.AddTail(units[index]);
        result.ok = compiler.ParseCode(&one, &scope);
        one.RemoveAllElements();
        result.sourceTypes = compiler.GetPouSourceTypeMap();
        result.firstInstruction = before;
        result.instructions = compiler.GetILCodeParser().GetInstructionCounter() - before;
      } catch (...) {
        result.failure = std::current_exception();
      }
      for (CStdioFile& file : unitFiles) file.Close();
      result.messages.MoveRecordsFrom(messages);
    }
    AddCompileTicks(threadTimers[thread], compiler);
  };

  {
    // Look-ups of the module's lists come from every thread until they end.
    struct SharedLookups {
      SharedLookups() { CPlcObjList::SetSharedLookups(true); }
      ~SharedLookups() { CPlcObjList::SetSharedLookups(false); }
      SharedLookups(const SharedLookups&) = delete;
      SharedLookups& operator=(const SharedLookups&) = delete;
    } shared;
    std::vector<std::thread> threads;
    threads.reserve(threadMessages.size());
    for (std::size_t i = 1; i < threadMessages.size(); ++i) {
      try {
        threads.emplace_back(work, i);
      } catch (const std::system_error&) {
        break;  // the threads there are (this one at least) compile every unit
      }
    }
    work(0);
    for (std::thread& thread : threads) thread.join();
  }

  for (const CPlcErrors& messages : threadMessages) m_pErrors->MergeTables(messages);
  for (const CPlcModulePreprocessorTimers& timers : threadTimers) AddTimers(m_timers, timers);
  std::map<CString, TYSOURCE> sourceTypes;
  std::int32_t instructions = 0;
  bool ok = true;
  for (std::size_t index = 0; index < units.size(); ++index) {
    UnitResult& result = results[index];
    m_pErrors->MoveRecordsFrom(result.messages);
    if (result.failure) std::rethrow_exception(result.failure);
    for (int slot = 0; slot < kListSlots; ++slot)
      if (files[slot] != nullptr && !result.lists[slot].empty())
        files[slot]->WriteUtf8(result.lists[slot].data(), result.lists[slot].size());
    for (const auto& entry : result.sourceTypes) sourceTypes[entry.first] = entry.second;
    ShiftUnit(units[index], instructions - result.firstInstruction);
    instructions += result.instructions;
    if (!result.ok) {
      ok = false;
      break;
    }
  }
  m_pouSourceTypes = std::move(sourceTypes);
  return ok;
}
