#pragma once
// The message queues of the threads, by thread id (used by thread start and end).
#include "platform/base/types.h"

namespace thread_queues {
void Create(DWORD threadId);
void Remove(DWORD threadId);
}  // namespace thread_queues
