// The converter a thread's asynchronous frame conversions call back.
#include "platform/core_module/core_module.h"

namespace {

// Per thread: converters call from any thread, each naming itself for its own call.
thread_local IZTConverter* t_asyncConverter = nullptr;

}  // namespace

IZTConverter* ThreadAsyncConverter() { return t_asyncConverter; }

IZTConverter* SetThreadAsyncConverter(IZTConverter* converter) {
  IZTConverter* before = t_asyncConverter;
  t_asyncConverter = converter;
  return before;
}
