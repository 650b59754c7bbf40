// A library on its way out: the clean-up of a large workspace document
// (generator attributes off every element, empty and hidden-only folders
// pruned), reported as elements per second, and the documentation form of
// many function blocks with methods and interfaces, as units per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/PlcFunctionBlock.h"
#include "core/PlcInterface.h"
#include "core/PlcMethod.h"
#include "core/PlcObjList.h"
#include "exchange/LibGeneratorUtils.h"
#include "exchange/PlcSource.h"
#include "platform/XMLDocument.h"
#include "types/PlcVar.h"

namespace {

// count folders of four items each: every third folder holds only hidden
// items, every fifth an empty sub-folder; every item carries a password.
int FillWorkspace(CXMLDocument& document, int count) {
  // Returns the number of elements made, which becomes the item count of the benchmark. For count
  // = 10 that is 3 for lib, libWorkspace and the outer folder, 10 * 5 for the groups with their
  // items, and 2 empty sub-folders (i = 0 and 5): 55.
  CXMLElement root = document.appendChild(L"lib");
  root.setAttribute(L"libGeneration", L"true");
  CXMLElement library = root.appendChild(L"libWorkspace").appendChild(L"folder");
  library.setAttribute(L"name", L"Big");
  int elements = 3;
  for (int i = 0; i < count; ++i) {
    CXMLElement folder = library.appendChild(L"folder");
    folder.setAttribute(L"name", L"Group");
    folder.setAttribute(L"genCrypted", L"true");
    ++elements;
    for (int j = 0; j < 4; ++j) {
      CXMLElement item = folder.appendChild(L"Pou");
      item.setAttribute(L"name", L"Unit");
      item.setAttribute(L"password", L"pw");
      if (i % 3 == 0) item.setAttribute(L"genHidden", L"true");
      ++elements;
    }
    // The two conditions overlap: at i = 0, 15, 30 a folder has four hidden items and an empty
    // sub-folder as well, so both reasons for pruning meet in one folder.
    if (i % 5 == 0) {
      folder.appendChild(L"folder");
      ++elements;
    }
  }
  return elements;
}

void BM_LibraryCleanUp(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  int elements = 0;
  for (auto _ : state) {
    // The clean-up changes the document, so each pass needs a newly filled one, made with the
    // clock stopped. The document's destruction at the end of the pass does count, since the clock
    // is running again by then.
    state.PauseTiming();
    CXMLDocument document;
    elements = FillWorkspace(document, count);
    state.ResumeTiming();
    CXMLElement root = document.getDocumentElement();
    CXMLElement workspace = root.selectSingleNode(L"libWorkspace");
    // Pruning comes before CleanXML. The genHidden attribute is what marks a folder's items as
    // hidden, and CleanXML takes the generator attributes off, so in the other order the
    // hidden-only folders could no longer be told from the rest.
    CLibGeneratorUtils::RemoveEmptyFoldersRecursive(workspace, true);
    CLibGeneratorUtils::CleanXML(root);
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.SetComplexityN(state.range(0));
}

// Sets the owner but does not enter the variable in a list; the caller appends it to the input
// variables of the same block.
CPlcVar* Input(const wchar_t* name, CPlcObject* owner) {
  auto* var = new CPlcVar();
  var->SetName(name);
  var->GetType().SetType(L"INT");
  var->SetClass(CLASSVAR_INPUT);
  var->SetOwner(owner);
  return var;
}

void BM_DocumentationForm(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<CPlcFunctionBlock>> blocks;
  std::vector<std::unique_ptr<CPlcInterface>> interfaces;
  // These two lists hold pointers that are held elsewhere too: the interfaces by the vector above,
  // the prototypes by their interface's own list. Being declared after the vectors, the lists are
  // destroyed first, while the objects still exist.
  CPlcObjList interfaceList(true, false, L"interfaces");
  CPlcObjList prototypes(true, false, L"prototypes");
  for (int i = 0; i < count; ++i) {
    CString name;
    name.Format(L"I_%d", i);
    auto unit = std::make_unique<CPlcInterface>();
    unit->SetName(name.GetString());
    // The interfaces form one long chain: I_0 has no base, I_1 extends I_0, I_2 extends I_1 and so
    // on.
    if (i > 0) {
      name.Format(L"I_%d", i - 1);
      unit->SetExtends(name.GetString());
    }
    auto* prototype = new CPlcMethodPrototype(unit.get());
    name.Format(L"Run_%d", i);
    prototype->SetName(name.GetString());
    prototype->SetTitle(L"Runs");
    unit->AccessMethodPrototypes().AddTail(prototype);
    prototypes.AddTail(prototype);
    // The raw pointer has to be taken before the move in the next line, which leaves unit empty.
    interfaceList.AddTail(unit.get());
    interfaces.push_back(std::move(unit));

    auto block = std::make_unique<CPlcFunctionBlock>();
    name.Format(L"FB_%d", i);
    block->SetName(name.GetString());
    block->SetSourceType(TYSOURCE_ST);
    // The owner pointer stays good after the block moves into the vector, because only the
    // unique_ptr moves and not the block itself.
    block->AccessInputVars().AddTail(Input(L"a", block.get()));
    block->AccessInputVars().AddTail(Input(L"b", block.get()));
    // The remainder keeps the implemented interfaces at the short end of the chain, at most I_7
    // with seven ancestors, so the work per block does not grow with count. Block 13 implements
    // I_5 and has the method Run_13, whose prototype belongs to I_13.
    name.Format(L"I_%d", i % 8);
    block->AccessImplementedInterfaces().emplace_back(name.GetString());
    auto* method = new CPlcMethod(block.get());
    name.Format(L"Run_%d", i);
    method->SetName(name.GetString());
    method->SetVoid();
    block->AccessMethods().AddTail(method);
    blocks.push_back(std::move(block));
  }
  CPlcSource writer;
  writer.SetSerializeForDoc(true);
  for (auto _ : state) {
    // The model is built once before the loop, and only the document is new in each pass. Its
    // destruction is timed along with the writing.
    CXMLDocument document;
    CXMLElement root = document.appendChild(L"functionBlocks");
    for (const auto& block : blocks) {
      CXMLElement element = root.appendChild(L"functionBlock");
      writer.XMLSaveFunctionBlockForDoc(block.get(), &prototypes, document, element, true, nullptr,
                                        &interfaceList);
    }
    benchmark::DoNotOptimize(root);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(state.range(0));
}

}  // namespace

// The sizes are 100, 1000 and 10000, and the measured times are fitted to a linear law.
BENCHMARK(BM_LibraryCleanUp)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);
BENCHMARK(BM_DocumentationForm)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN);
