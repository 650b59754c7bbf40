// Writing and reading a large LD2 body: networks of rungs with an OR of
// contacts and an AND, a timer box with wired pins, coils and a branch point
// continued by a second assignment. Reports the body text's bytes per second
// (UTF-16 units counted as two bytes) and networks per second.

#include <benchmark/benchmark.h>

#include <memory>

#include "ld2/PlcLD2Objects.h"

namespace {

// The prefix may be empty, which leaves the bare decimal number: Name(L"", 7) gives "7", the form
// used for ids, while Name(L"L", 7) gives the label "L7".
CString Name(const wchar_t* prefix, int index) {
  CString text;
  text.Format(L"%s%d", prefix, index);
  return text;
}

// Sets the parent and appends in one step, so that an object's back pointer and the list it sits
// in agree. Returning the pointer with its own type T lets the caller go on to fill in fields of
// the derived class.
template <typename T>
T* Add(LD2ObjectList& list, CPlcLD2Object* holder, T* obj) {
  obj->parent = holder;
  list.AddTail(obj);
  return obj;
}

// The contact comes back without a parent. The caller places it, either in an operand list through
// Add or on an input pin through ConnectObj.
CPlcLD2Contact* Contact(int id, const CString& name) {
  auto* contact = new CPlcLD2Contact();
  contact->id = Name(L"", id);
  contact->name = name;
  return contact;
}

// The pin's name, such as "IN" or "PT", is stored in id, not in name.
CPlcLD2Pin* Pin(LD2ObjectList& list, CPlcLD2Object* box, const wchar_t* name, TYVAR type) {
  auto* pin = new CPlcLD2Pin();
  pin->id = name;
  pin->dataType = type;
  return Add(list, box, pin);
}

std::unique_ptr<CPlcLD2Code> Build(int networks) {
  auto code = std::make_unique<CPlcLD2Code>();
  for (int n = 0; n < networks; ++n) {
    auto* network = new CPlcLD2Network();
    network->id = Name(L"", n);
    network->label = Name(L"L", n);
    network->comment = L"rung with a timer and a branch";
    code->networks.AddTail(network);
    auto* main = Add(network->assignments, network, new CPlcLD2Assignment());
    auto* orNode = Add(main->input, main, new CPlcLD2Or());
    orNode->id = L"1";
    // The names run on across networks: network 2 gets in8 to in11. The ids start again at 2 in
    // each network.
    for (int i = 0; i < 4; ++i) Add(orNode->operands, orNode, Contact(2 + i, Name(L"in", n * 4 + i)));
    auto* andNode = Add(orNode->operands, orNode, new CPlcLD2And());
    andNode->id = L"6";
    Add(andNode->operands, andNode, Contact(7, L"enable"));
    auto* timer = Add(andNode->operands, andNode, new CPlcLD2Block());
    timer->id = L"8";
    timer->name = L"TON";
    timer->instance = Name(L"timer", n);
    // An object wired to a pin goes through ConnectObj on that pin, not through Add into an
    // operand list.
    Pin(timer->inputs, timer, L"IN", TYVAR_BOOL)->ConnectObj(Contact(9, L"run"));
    auto* preset = new CPlcLD2Const();
    preset->id = L"10";
    preset->name = L"T#500ms";
    Pin(timer->inputs, timer, L"PT", TYVAR_TIME)->ConnectObj(preset);
    Pin(timer->outputs, timer, L"Q", TYVAR_BOOL)->outputLine = true;
    Pin(timer->outputs, timer, L"ET", TYVAR_TIME);
    auto* coil = Add(main->outputs, main, new CPlcLD2Coil());
    coil->id = L"11";
    coil->name = Name(L"out", n);
    // This point ends the first assignment under id 12. The second assignment refers back to it by
    // the same id, once in fromTmpVar and once in the first operand of its AND, so the three
    // values must change together.
    auto* point = Add(main->outputs, main, new CPlcLD2TmpVar());
    point->id = L"12";
    point->direction = 1;
    auto* branch = Add(network->assignments, network, new CPlcLD2Assignment());
    branch->fromTmpVar = L"12";
    auto* start = Add(branch->input, branch, new CPlcLD2And());
    start->id = L"13";
    Add(start->operands, start, new CPlcLD2TmpVar())->id = L"12";
    Add(start->operands, start, Contact(14, L"extra"));
    auto* set = Add(branch->outputs, branch, new CPlcLD2Coil());
    set->id = L"15";
    set->name = Name(L"latch", n);
    set->type = LD2_CONTACT_SET;
    // The ids above run from 1 to 15, so 16 is the first free one. Another element in the network
    // has to raise this value too.
    network->nextID = 16;
  }
  return code;
}

void BM_LD2Write(benchmark::State& state) {
  const int networks = static_cast<int>(state.range(0));
  auto code = Build(networks);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    const CString text = code->XMLSerialize();
    bytes += static_cast<std::int64_t>(text.GetLength()) * 2;
    benchmark::DoNotOptimize(text.GetString());
  }
  state.SetBytesProcessed(bytes);
  state.counters["networks/s"] =
      benchmark::Counter(static_cast<double>(networks) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LD2Write)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_LD2Read(benchmark::State& state) {
  const int networks = static_cast<int>(state.range(0));
  // The text is made once, before the clock starts. The code built for it is a temporary that is
  // gone after this statement, so the loop works from the text alone.
  const CString text = Build(networks)->XMLSerialize();
  for (auto _ : state) {
    // A new object for each pass keeps the count below from adding up over passes. Its
    // construction and destruction are part of the measured time.
    CPlcLD2Code code;
    benchmark::DoNotOptimize(code.XMLDeserialize(text));
    if (code.networks.GetCount() != networks) state.SkipWithError("body did not read back");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(text.GetLength()) * 2 * state.iterations());
  state.counters["networks/s"] =
      benchmark::Counter(static_cast<double>(networks) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LD2Read)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
