/*
 * Tears down a workspace's helpers and scratch memory; only Reset takes the guard lock, so
 * destruction must not overlap a conversion.
 */
#include "convert/conversion_workspace.h"

ConversionWorkspace::~ConversionWorkspace() {
  m_slicePool.Stop(INFINITE, false);
  planeHelper.Stop();
}

void ConversionWorkspace::Reset() {
  WorkspaceGuard guard(*this);
  m_slicePool.Stop(INFINITE, false);
  planeHelper.Stop();
  for (CHeapBlob& block : workBuffers) HeapBlobFree(block);
  HeapBlobFree(fieldCopy);
  HeapBlobFree(fieldTarget);
  for (ResizeContext& context : resizeContexts) context.Reset();
}
