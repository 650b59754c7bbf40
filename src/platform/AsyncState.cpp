/*
 * Points a state at another's shared flag, or at a fresh one.
 */
#include "platform/AsyncState.h"

CAsyncState::CAsyncState() : state_(std::make_shared<std::atomic<bool>>(false)) {}

void CAsyncState::Connect(const CAsyncState* other) {
  if (other) state_ = other->state_;
  else state_ = std::make_shared<std::atomic<bool>>(false);
}
