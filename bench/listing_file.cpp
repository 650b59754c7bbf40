// The code listing of the generated module of GeneratedModule.h (about
// 230,000 IL records, two machine instructions each): filling it, saving it
// into its compressed file and loading it again. The rates of saving and
// loading count the text inside the file; the file size is reported too.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "GeneratedModule.h"
#include "build/FastCodeGenerationListing.h"
#include "build/PlcCode.h"
#include "build/PlcModulePreprocessor.h"
#include "build/PlcOperator.h"
#include "core/PlcErrors.h"
#include "core/PlcModule.h"
#include "core/PlcProgram.h"
#include "core/PlcResource.h"
#include "parse/PPlcModule.h"
#include "platform/CString.h"
#include "platform/CodeParser.h"

namespace {

// Keeps the module together with the resource, message sink and error list whose addresses the
// reader is given, so that they live as long as the module does.
struct Built {
  CPlcModule module{L"BENCH", PLCMODULE_STANDARD};
  CPlcResource resource;
  CMsgParser sink;
  CPlcErrors errors;
  bool ok = false;
};

// The generated module, read and built once.
const Built& BuiltModule() {
  // The lambda runs on the first call only, and later benchmarks get the same object. It is made
  // on the heap so that the addresses handed to the reader and the preprocessor stay the same when
  // the pointer is returned.
  static const std::unique_ptr<Built> built = [] {
    auto b = std::make_unique<Built>();
    CPPlcModule reader;
    reader.SetModule(&b->module);
    reader.SetResource(&b->resource);
    reader.SetMsgParser(&b->sink);
    reader.SetErrors(&b->errors);
    b->ok = reader.PreProcessPlcString(bench::Generate().text.c_str(), L"bench.st");
    CPlcModulePreprocessor driver(&b->module, &b->errors, &CPlcOperator::GetOperators());
    // Execute stands on the left of && so that it runs even after a failed read; ok is true only
    // if both steps succeeded.
    b->ok = driver.Execute(false) && b->ok;
    return b;
  }();
  return *built;
}

// What a code generator records for every compiled unit.
std::size_t Fill(const CPlcModule& module, CFastCodeGenerationListing& listing) {
  // Emptying the listing first lets a caller fill the same object again and again.
  listing.Reset();
  listing.AddID(0xC0DE, 1, 2, CPlcAddrBase(std::uint64_t{0x100000}));
  std::uint64_t address = 0x100000;
  std::size_t records = 0;
  for (const CPlcObject* object : module.GetBuildSet().GetBuildOrder()) {
    const CPlcProgram* unit = object->GetAsPOU();
    // The build order can also hold objects that are not program units; these give no records.
    if (unit == nullptr) continue;
    listing.BeginPouInstructionData(unit->GetName().Get());
    CPouInstructionData* pou = listing.GetCurrentPouInstructionData();
    for (const CPlcObject* item : unit->GetCode().GetInstrList()) {
      const auto* instr = static_cast<const CPlcInstr*>(item);
      listing.PushSourceLine(instr->GetSourceRef().GetPreferredLine());
      listing.AddInstruction(instr);
      listing.SetCanBreak(true);
      const CString text = instr->ToString();
      // Each record gets two machine instructions of four bytes, so the address moves on by 8 per
      // record: the first record sits at 0x100000 and 0x100004, the second starts at 0x100008.
      // Addresses run on from unit to unit.
      for (int part = 0; part < 2; ++part) {
        CAsmInstructionData* data = pou->SelectAsmInstructionData(CPlcAddrBase(address));
        // The code bytes are the address itself, lowest byte first: 0x100004 gives 04 00 10 00.
        // The content thus differs from one instruction to the next, which matters for a file that
        // is compressed.
        for (int b = 0; b < 4; ++b) data->AddByte(static_cast<BYTE>(address >> (8 * b)));
        pou->SetAsmInstruction(part == 0 ? L"LDR r0, [r11, #8]" : L"STR r0, [r11, #12]", data);
        pou->SetComment(text, data);
        address += 4;
      }
      ++records;
    }
    listing.EndPouInstructionData();
  }
  return records;
}

// The process id keeps two runs at the same time apart. Within one run saving and loading share
// the path, and each removes the file when it is done.
std::string TempPath() { return "/tmp/rk_bench_listing_" + std::to_string(::getpid()) + ".gz"; }

CString Wide(const std::string& path) { return CString(Utf8ToWide(path.data(), path.size())); }

// The sizes of the file and of the text it holds.
void Sizes(const std::string& path, double& fileBytes, double& textBytes) {
  // Both sizes are cleared first, so a file that cannot be opened leaves them at zero.
  fileBytes = 0;
  textBytes = 0;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    fileBytes = static_cast<double>(std::ftell(f));
    std::fclose(f);
  }
  // The second pass reads through zlib and so counts the unpacked text, where the first took the
  // size on disk. The read loop ends at the end of the data and also on an error, which gzread
  // reports as a negative number.
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return;
  char buffer[1 << 16];
  int n = 0;
  while ((n = gzread(file, buffer, sizeof buffer)) > 0) textBytes += n;
  gzclose(file);
}

void BM_FillListing(benchmark::State& state) {
  const Built& built = BuiltModule();
  if (!built.ok) state.SkipWithError("the generated module did not build");
  std::size_t records = 0;
  CFastCodeGenerationListing listing;
  for (auto _ : state) {
    // From the second pass on, the Reset inside Fill meets a listing already emptied with the
    // clock stopped, so it adds next to nothing to the time.
    records = Fill(built.module, listing);
    benchmark::DoNotOptimize(listing.GetMaxSharp(L"Block0"));
    state.PauseTiming();
    // Deleting the records is not part of filling.
    listing.Reset();
    state.ResumeTiming();
  }
  state.counters["records"] = static_cast<double>(records);
  // This kind of counter is multiplied by the number of iterations before it is divided by the
  // time, so it takes the records of one pass.
  state.counters["records/s"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SaveListing(benchmark::State& state) {
  const Built& built = BuiltModule();
  CFastCodeGenerationListing listing;
  const std::size_t records = Fill(built.module, listing);
  const std::string path = TempPath();
  bool ok = built.ok;
  // Serialize comes first in the condition, so each pass does the full work even after a failure,
  // and a single failure keeps ok false.
  for (auto _ : state) ok = CFastCodeGenerationListingUtils::Serialize(listing, Wide(path)) && ok;
  if (!ok) state.SkipWithError("the listing was not saved");
  double fileBytes = 0;
  double textBytes = 0;
  // The file has to be measured before it is removed below.
  Sizes(path, fileBytes, textBytes);
  std::remove(path.c_str());
  state.SetBytesProcessed(static_cast<std::int64_t>(textBytes) * state.iterations());
  state.counters["records"] = static_cast<double>(records);
  state.counters["file bytes"] = fileBytes;
  state.counters["text bytes"] = textBytes;
}

void BM_LoadListing(benchmark::State& state) {
  const Built& built = BuiltModule();
  const std::string path = TempPath();
  bool ok = built.ok;
  {
    // The listing that writes the file ends with this block, so its memory is given back before
    // loading is timed.
    CFastCodeGenerationListing listing;
    Fill(built.module, listing);
    ok = CFastCodeGenerationListingUtils::Serialize(listing, Wide(path)) && ok;
  }
  double fileBytes = 0;
  double textBytes = 0;
  Sizes(path, fileBytes, textBytes);
  for (auto _ : state) {
    // The destructor runs with the clock on, but the Reset at the end of the pass has already
    // taken the records away.
    CFastCodeGenerationListing loaded;
    ok = loaded.Initialize(Wide(path)) && ok;
    benchmark::DoNotOptimize(loaded.GetMaxSharp(L"Block0"));
    state.PauseTiming();
    // Deleting the records is not part of loading.
    loaded.Reset();
    state.ResumeTiming();
  }
  // Removed before the result is looked at, so a failed run leaves no file behind either.
  std::remove(path.c_str());
  if (!ok) state.SkipWithError("the listing was not loaded");
  state.SetBytesProcessed(static_cast<std::int64_t>(textBytes) * state.iterations());
  state.counters["file bytes"] = fileBytes;
  state.counters["text bytes"] = textBytes;
}

}  // namespace

BENCHMARK(BM_FillListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveListing)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadListing)->Unit(benchmark::kMillisecond)->Iterations(3);
