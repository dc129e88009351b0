// The outcome of an operation that can fail for a reason worth telling the editor: its value, or why it
// failed, in words. The one spelling of "value or error" for the parameter decoders and the method table.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tarnu::support {

// Why an operation failed.
struct Failure {
  std::string why;
  friend bool operator==(const Failure&, const Failure&) = default;
};

template <class T> class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}            // NOLINT: a value is success
  Expected(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  explicit operator bool() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const std::string& error() const { return std::get<1>(state_).why; }
  Failure failure() && { return std::get<1>(std::move(state_)); }

 private:
  std::variant<T, Failure> state_;
};

template <> class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Failure failure) : failure_(std::move(failure)) {}  // NOLINT

  explicit operator bool() const { return !failure_; }
  const std::string& error() const { return failure_->why; }
  Failure failure() && { return std::move(*failure_); }
  friend bool operator==(const Expected&, const Expected&) = default;

 private:
  std::optional<Failure> failure_;
};

}  // namespace tarnu::support
