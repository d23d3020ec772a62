#include "convert/conversion_workspace.h"

ConversionWorkspace::~ConversionWorkspace() { m_slicePool.Stop(INFINITE, false); }

void ConversionWorkspace::Reset() {
  WorkspaceGuard guard(*this);
  m_slicePool.Stop(INFINITE, false);
  for (CHeapBlob& block : workBuffers) HeapBlobFree(block);
  for (ResizeContext& context : resizeContexts) context.Reset();
}
