#pragma once
// Told by a typed-object store whenever redo history has to be dropped, so that the owner
// of the store (the document model's core) can drop the redo steps it keeps beside it.
namespace Velmora::Mosk {

class SnapshotSynchronizer {
 public:
  SnapshotSynchronizer() = default;
  SnapshotSynchronizer(const SnapshotSynchronizer&) = delete;
  SnapshotSynchronizer& operator=(const SnapshotSynchronizer&) = delete;
  virtual ~SnapshotSynchronizer() = default;

  virtual void ClearSnapshots() = 0;
};

}  // namespace Velmora::Mosk
