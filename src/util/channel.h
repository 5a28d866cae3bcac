#pragma once
// Unbounded multi-producer channel (mutex + deque + condition variable).
// `send` fails once the receiver is gone; a receiver sees "closed" once every
// sender is gone and the queue is drained. The receiver may ask to be woken
// (a `WakeSignal`) after each message sent, and when the last sender goes.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "util/wake_signal.h"

namespace vt {

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<T> queue;
  size_t senders = 0;
  bool receiver_alive = true;
  std::shared_ptr<WakeSignal> wake;
};
}  // namespace detail

enum class RecvStatus { Message, Empty, Closed };

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) { attach(); }
  Sender(const Sender& o) : core_(o.core_) { attach(); }
  Sender(Sender&& o) noexcept : core_(std::move(o.core_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(core_, o.core_);
    return *this;
  }
  ~Sender() { detach(); }

  // Returns false when the receiving end is gone (or this sender is empty).
  bool send(T value) const {
    if (!core_) return false;
    std::shared_ptr<WakeSignal> wake;
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive) return false;
      core_->queue.push_back(std::move(value));
      wake = core_->wake;
    }
    core_->cv.notify_one();
    if (wake) wake->signal();
    return true;
  }
  explicit operator bool() const { return core_ != nullptr; }

 private:
  void attach() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  // Same order as the receiver's close: unlock, notify, then let go. The last
  // sender's going is news to a receiver that waits to be woken, as a message is.
  void detach() {
    if (!core_) return;
    auto core = std::move(core_);
    std::shared_ptr<WakeSignal> wake;
    {
      std::lock_guard lock(core->mutex);
      if (--core->senders == 0 && core->receiver_alive) wake = core->wake;
    }
    core->cv.notify_all();
    if (wake) wake->signal();
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  Receiver(Receiver&& o) noexcept : core_(std::move(o.core_)) {}
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      close();
      core_ = std::move(o.core_);
    }
    return *this;
  }
  ~Receiver() { close(); }

  // Never blocks: a message, Empty, or Closed (no sender left and nothing queued).
  RecvStatus try_recv(T& out) {
    if (!core_) return RecvStatus::Closed;
    std::lock_guard lock(core_->mutex);
    if (!core_->queue.empty()) {
      out = std::move(core_->queue.front());
      core_->queue.pop_front();
      return RecvStatus::Message;
    }
    return core_->senders == 0 ? RecvStatus::Closed : RecvStatus::Empty;
  }
  std::optional<T> try_recv() {
    T v;
    if (try_recv(v) == RecvStatus::Message) return std::optional<T>(std::move(v));
    return std::nullopt;
  }
  // Blocks until a message arrives; nullopt once every sender is gone.
  std::optional<T> recv() {
    if (!core_) return std::nullopt;
    std::unique_lock lock(core_->mutex);
    core_->cv.wait(lock, [&] { return !core_->queue.empty() || core_->senders == 0; });
    if (core_->queue.empty()) return std::nullopt;
    T v = std::move(core_->queue.front());
    core_->queue.pop_front();
    return v;
  }
  // Whether a message waits, without taking it.
  bool has_message() const {
    if (!core_) return false;
    std::lock_guard lock(core_->mutex);
    return !core_->queue.empty();
  }
  // Every later send signals `wake` once its message is queued, and so does
  // the last sender's going.
  void wake_on_send(std::shared_ptr<WakeSignal> wake) {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->wake = std::move(wake);
  }
  explicit operator bool() const { return core_ != nullptr; }

 private:
  // The reference is dropped only after the lock is released: when every
  // sender is gone it is the last one, and the mutex dies with the core.
  // Undelivered messages are destroyed outside the lock too, since one may
  // hold a sender of this very channel.
  void close() {
    if (!core_) return;
    auto core = std::move(core_);
    std::deque<T> undelivered;
    {
      std::lock_guard lock(core->mutex);
      core->receiver_alive = false;
      undelivered.swap(core->queue);
    }
  }
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace vt
