// Reference resolution and wire grouping of one large FBD network: a chain of
// ADD operators, each fed by a constant and by the previous operator through
// a cross that also drives a variable box (eight objects per step). Only
// CPlcFBDNetwork::ResolveReferences is timed; building the network is not.
// Reports graphic objects per second.
//
// Growth, release build, one iteration under callgrind (the inclusive
// instructions of ResolveReferences; --cache-sim=yes --LL=524288,8,64 or
// --LL=33554432,16,64 adds the misses of a 512 KB or a 32 MB cache):
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_fbd_network
//       --benchmark_filter='^BM_ResolveReferences/10000$' --benchmark_min_time=0.0000001
//   callgrind_annotate --inclusive=yes cg.out | grep 'ResolveReferences()'
//                                   100 steps  1,000 steps  10,000 steps
//   instructions                    2.28 M     24.1 M       251 M      (x10.6, x10.4)
//     before the look-up index viewed the identifiers instead of copying
//     them and the wire ends were matched without building their names:
//                                   2.45 M     30.2 M       317 M
//   misses of a 512 KB cache        3.5 k      288 k        3.87 M
//   misses of a 32 MB cache         -          38           1.58 M
//   time, one run (ms)              0.49       12.6         319        (x25, x25)
// The work per object is the same at every size; the time per object grows
// with the memory the network spans (8 objects a step, 85 MB resident at
// 10,000 steps): at 1,000 steps it has left the core's 512 KB cache, at
// 10,000 the 32 MB shared one, and each object's look-ups then wait on memory.

#include <benchmark/benchmark.h>

#include <memory>

#include "fbd/PlcFBDNetwork.h"

namespace {

CString Name(const wchar_t* prefix, int index) {
  CString text;
  text.Format(L"%s%d", prefix, index);
  return text;
}

CPlcFBDPin* AddPin(CPlcFBDPinList& list, CPlcFBDObject* owner, const wchar_t* name, int direction,
                   const CString& wire) {
  auto* pin = new CPlcFBDPin();
  pin->id = name;
  pin->direction = direction;
  pin->owner = owner;
  pin->connection = wire;
  pin->connectedKind = FBD_CONNECTION;
  list.AddTail(pin);
  return pin;
}

CPlcFBDConnection* Wire(const CString& id, FBDObjType startKind, const CString& start, FBDObjType endKind,
                        const CString& end) {
  auto* wire = new CPlcFBDConnection();
  wire->id = id;
  wire->startPin.owner = wire;
  wire->startPin.connectedKind = startKind;
  wire->startPin.connection = start;
  wire->endPin.owner = wire;
  wire->endPin.connectedKind = endKind;
  wire->endPin.connection = end;
  return wire;
}

template <typename T>
T* ValueBox(const CString& id, int direction, const CString& wire) {
  auto* box = new T();
  box->id = id;
  box->text = id;
  box->ok = true;
  box->pin.direction = direction;
  box->pin.owner = box;
  box->pin.connection = wire;
  box->pin.connectedKind = FBD_CONNECTION;
  return box;
}

// Step i: K<i> -E<i>-> O<i>.IN2; O<i>.OUT -A<i>-> X<i>; X<i> -B<i>-> O<i+1>.IN1
// (the last into variable END); X<i> -D<i>-> W<i>. V0 -B-1-> O0.IN1.
std::unique_ptr<CPlcFBDNetwork> Build(int steps, long& objects) {
  auto net = std::make_unique<CPlcFBDNetwork>();
  net->id = L"1";
  objects = 0;
  net->AddNetworkObject(ValueBox<CPlcFBDVariable>(L"V0", 1, L"B-1"));
  net->AddNetworkObject(Wire(L"B-1", FBD_VARIABLE, L"V0", FBD_OPERATOR, L"O0.IN1"));
  objects += 2;
  for (int i = 0; i < steps; ++i) {
    const CString op = Name(L"O", i);
    auto* add = new CPlcFBDOperator();
    add->id = op;
    add->name = L"ADD";
    add->ok = true;
    AddPin(add->inputPins, add, L"IN1", 2, Name(L"B", i - 1));
    AddPin(add->inputPins, add, L"IN2", 2, Name(L"E", i));
    AddPin(add->outputPins, add, L"OUT", 1, Name(L"A", i));
    net->AddNetworkObject(add);
    net->AddNetworkObject(ValueBox<CPlcFBDConst>(Name(L"K", i), 1, Name(L"E", i)));
    net->AddNetworkObject(ValueBox<CPlcFBDVariable>(Name(L"W", i), 2, Name(L"D", i)));
    net->AddNetworkObject(Wire(Name(L"E", i), FBD_CONST, Name(L"K", i), FBD_OPERATOR, op + L".IN2"));
    net->AddNetworkObject(Wire(Name(L"A", i), FBD_OPERATOR, op + L".OUT", FBD_CROSS, Name(L"X", i)));
    const bool last = i + 1 == steps;
    net->AddNetworkObject(Wire(Name(L"B", i), FBD_CROSS, Name(L"X", i), last ? FBD_VARIABLE : FBD_OPERATOR,
                               last ? CString(L"END") : Name(L"O", i + 1) + L".IN1"));
    net->AddNetworkObject(Wire(Name(L"D", i), FBD_CROSS, Name(L"X", i), FBD_VARIABLE, Name(L"W", i)));
    auto* cross = new CPlcFBDCross();
    cross->id = Name(L"X", i);
    const CString sides[4] = {CString(), Name(L"D", i), Name(L"A", i), Name(L"B", i)};
    for (int s = 0; s < 4; ++s) {
      cross->pins[s].owner = cross;
      if (sides[s].IsEmpty()) continue;
      cross->pins[s].connection = sides[s];
      cross->pins[s].connectedKind = FBD_CONNECTION;
    }
    net->AddNetworkObject(cross);
    objects += 8;
  }
  net->AddNetworkObject(ValueBox<CPlcFBDVariable>(L"END", 2, Name(L"B", steps - 1)));
  ++objects;
  return net;
}

void BM_ResolveReferences(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  long objects = 0;
  long total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto net = Build(steps, objects);
    state.ResumeTiming();
    benchmark::DoNotOptimize(net->ResolveReferences());
    state.PauseTiming();
    if (!net->ok || net->connectionNetworks.GetCount() != 2 * steps + 1) state.SkipWithError("wrong grouping");
    net.reset();
    state.ResumeTiming();
    total += objects;
  }
  state.SetItemsProcessed(total);
  state.counters["objects"] = static_cast<double>(objects);
}

}  // namespace

BENCHMARK(BM_ResolveReferences)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
