#pragma once
// A process-wide slot holding one loaded model behind a lock. It is empty at
// start and filled by whoever first needs the model. A job that ends
// abnormally (an exception leaves it) while holding the lock marks the slot;
// the next taker finds the mark, the model is dropped and the mark cleared,
// and the taker decides what that means (a loader loads afresh, a job answers
// its reset text).
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace fennick::onnx {

template <class Model>
class ModelSlot {
public:
    class Lock {
    public:
        Lock(Lock&& o) noexcept
            : slot_(std::exchange(o.slot_, nullptr)), lock_(std::move(o.lock_)), reset_(o.reset_),
              exceptions_(o.exceptions_) {}
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        Lock& operator=(Lock&&) = delete;
        ~Lock() {
            if (slot_ && std::uncaught_exceptions() > exceptions_) slot_->failed_ = true;
        }

        // True when this taker found the failure mark (the model is gone).
        bool was_reset() const { return reset_; }
        bool empty() const { return !slot_->model_; }
        Model* get() { return slot_->model_ ? &*slot_->model_ : nullptr; }
        Model& fill(Model m) { return slot_->model_.emplace(std::move(m)); }
        void clear() { slot_->model_.reset(); }
        // Marks the slot by hand, for a holder that catches its own fault.
        void mark_failed() { slot_->failed_ = true; }

    private:
        friend class ModelSlot;
        explicit Lock(ModelSlot& s) : slot_(&s), lock_(s.mutex_), exceptions_(std::uncaught_exceptions()) {
            if (s.failed_) {
                s.model_.reset();
                s.failed_ = false;
                reset_ = true;
            }
        }
        ModelSlot* slot_;
        std::unique_lock<std::mutex> lock_;
        bool reset_ = false;
        int exceptions_;
    };

    // Waits for the lock; applies the failure-mark rule before answering.
    Lock take() { return Lock(*this); }

private:
    std::mutex mutex_;
    std::optional<Model> model_;
    bool failed_ = false;
};

}  // namespace fennick::onnx
