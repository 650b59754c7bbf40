#pragma once
// Cancellation state shared between the host and a running build. The host
// asks for a break from any thread; the build polls BreakOccourred between units.

#include <atomic>
#include <memory>

class CAsyncState {
 public:
  CAsyncState();
  // A copy shares the state of the original.
  CAsyncState(const CAsyncState& other) = default;
  CAsyncState& operator=(const CAsyncState& other) = default;

  // From now on this state is the other's: a break asked on either is seen by both.
  void Connect(const CAsyncState& other) { state_ = other.state_; }
  // Null gives this object a fresh state of its own.
  void Connect(const CAsyncState* other);

  // The host asks the running operation to stop.
  void RequestBreak() { state_->store(true, std::memory_order_relaxed); }
  // Clears a break request (before a new run).
  void Reset() { state_->store(false, std::memory_order_relaxed); }
  // True once a break has been requested.
  bool BreakOccourred() const { return state_->load(std::memory_order_relaxed); }
  // Whether two objects share one state.
  bool IsConnectedTo(const CAsyncState& other) const { return state_ == other.state_; }

 private:
  std::shared_ptr<std::atomic<bool>> state_;
};
