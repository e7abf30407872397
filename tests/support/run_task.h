#pragma once

// Running a coroutine to its end in a test: the event loop spins until the task has finished, and
// what it threw is kept (QCoro::waitFor alone would never return from a task that throws).

#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace vantory::testing {

template <typename T>
struct Outcome {
  std::optional<T> value;
  std::exception_ptr error;

  // The value; rethrows what the task threw.
  T get() {
    rethrow();
    return std::move(*value);
  }
  // Rethrows what the task threw, if anything: for checks of the exception's type.
  void rethrow() const {
    if (error) std::rethrow_exception(error);
  }
};

template <>
struct Outcome<void> {
  std::exception_ptr error;

  void get() const { rethrow(); }
  void rethrow() const {
    if (error) std::rethrow_exception(error);
  }
};

namespace detail {
template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
  Outcome<T> outcome;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      outcome.value.emplace(co_await std::move(task));
    }
  } catch (...) {
    outcome.error = std::current_exception();
  }
  co_return outcome;
}
}  // namespace detail

// Spins the event loop until the task has finished; its exception is kept, not lost.
template <typename T>
Outcome<T> run(QCoro::Task<T> task) {
  return QCoro::waitFor(detail::capture(std::move(task)));
}

// Runs the task and gives its result; rethrows what it threw.
template <typename T>
T get(QCoro::Task<T> task) {
  return run(std::move(task)).get();
}

}  // namespace vantory::testing
