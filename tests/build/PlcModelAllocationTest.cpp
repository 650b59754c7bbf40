#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>

#include "build/PlcCode.h"
#include "platform/FixedPool.h"
#include "types/PlcTypeDef.h"
#include "types/PlcVar.h"

// Instructions, labels, operand references and variables come from pools of blocks of
// their exact size; classes derived from them of another size must reach the
// global allocator, also when deleted through a CPlcObject pointer. In
// sanitizer builds the pools forward to the global allocator, and the
// sanitizer checks that each delete passes the size its new took.

namespace {

class WiderOprRef : public CPlcOprRef {
 public:
  CPlcObject* CreateCopy() const override { return new WiderOprRef(*this); }
  char extra[40] = {};
};

struct Case {
  std::string name;
  std::function<CPlcObject*()> make;
  bool pooled;  // the class's own size, so a block of its pool
  // The next block of the pool of the pooled base class, and giving it back.
  std::function<void*()> takeBaseBlock;
  std::function<void(void*)> giveBaseBlock;
};

template <class Base>
Case MakeCase(std::string name, std::function<CPlcObject*()> make, bool pooled) {
  return Case{std::move(name), std::move(make), pooled, [] { return CFixedPool<sizeof(Base)>::Allocate(); },
              [](void* block) { CFixedPool<sizeof(Base)>::Free(block); }};
}

TEST(PlcModelAllocation, DeleteThroughTheBaseReachesTheAllocatorOfTheObjectsSize) {
  const Case cases[] = {
      MakeCase<CPlcInstr>("instruction", [] { return new CPlcInstr(); }, true),
      MakeCase<CPlcOprRef>("operand reference", [] { return new CPlcOprRef(); }, true),
      MakeCase<CPlcLabel>("label", [] { return new CPlcLabel(); }, true),
      MakeCase<CPlcVar>("variable", [] { return new CPlcVar(); }, true),
      MakeCase<CPlcVar>("accumulator (derived variable)", [] { return new CPlcAccumulator(); }, false),
      MakeCase<CPlcVar>("type definition (derived variable, two bases)", [] { return new CPlcTypeDef(); }, false),
      MakeCase<CPlcOprRef>("wider operand reference", [] { return new WiderOprRef(); }, false),
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlcObject* first = c.make();
    ASSERT_NE(first, nullptr);
    first->SetName(L"First");
    delete first;  // through the virtual destructor
    CPlcObject* second = c.make();
    if (CFixedPool<sizeof(CPlcInstr)>::IsPooled() && c.pooled) {
      EXPECT_EQ(second, first);
    }
    delete second;
    if (CFixedPool<sizeof(CPlcInstr)>::IsPooled()) {
      // A pooled object's block is the one this thread takes next; an object
      // of another size never enters the pool of its base class.
      void* next = c.takeBaseBlock();
      EXPECT_EQ(next == static_cast<void*>(second), c.pooled);
      c.giveBaseBlock(next);
    }
  }
}

TEST(PlcModelAllocation, ArraysAndConstructionInPlaceStayAvailable) {
  CPlcOprRef* refs = new CPlcOprRef[3];
  refs[2].SetName(L"Third");
  EXPECT_EQ(refs[2].GetName().Get(), CString(L"Third"));
  delete[] refs;

  alignas(CPlcInstr) unsigned char place[sizeof(CPlcInstr)];
  CPlcInstr* instr = new (place) CPlcInstr();
  EXPECT_EQ(static_cast<void*>(instr), static_cast<void*>(place));
  EXPECT_TRUE(instr->GetFirstFlag());
  instr->~CPlcInstr();
}

}  // namespace
