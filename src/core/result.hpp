#pragma once
// Errors as values: every fallible operation answers a Result, whose failure
// is a human-readable text naming the failed step and its cause.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace fennick {

struct Err {
    std::string message;
    explicit Err(std::string m) : message(std::move(m)) {}
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Err e) : v_(std::in_place_index<1>, std::move(e.message)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(v_); }
    Err take_error() { return Err(std::move(std::get<1>(v_))); }

private:
    std::variant<T, std::string> v_;
};

// Result of an operation that produces nothing.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Err e) : err_(std::move(e.message)) {}
    bool ok() const { return !err_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return *err_; }
    Err take_error() { return Err(std::move(*err_)); }

private:
    std::optional<std::string> err_;
};

using Status = Result<void>;

}  // namespace fennick
