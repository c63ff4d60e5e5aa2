#pragma once
// The recursive mutex of a document's lock, which also knows which thread holds it and how
// often, so that the render thread's hand-over can tell a nested lock from a first one.
#include <QRecursiveMutex>
#include <QThread>
#include <atomic>

namespace Velmora::Kax {

class DocumentMutex {
 public:
  void lock() {
    mutex_.lock();
    owner_.store(QThread::currentThread());
    ++depth_;
  }
  void unlock() {
    if (--depth_ == 0) owner_.store(nullptr);
    mutex_.unlock();
  }
  // The calling thread's holds: the depth is written only by the holder, so the holder reads
  // its own count and every other thread reads 0.
  int DepthOfCurrentThread() const { return owner_.load() == QThread::currentThread() ? depth_ : 0; }

 private:
  QRecursiveMutex mutex_;
  std::atomic<QThread*> owner_{nullptr};
  int depth_ = 0;
};

}  // namespace Velmora::Kax
