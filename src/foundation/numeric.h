#pragma once
// Numeric helpers: conversions between the four number types of layout arithmetic (a 64-bit
// integer, float, double and the graphics scalar), mixed-type arithmetic with a result type
// the caller picks, and the small helpers of Util / Util_n (greater of two floats, degrees to
// radians, bounded random draws).
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <vector>
#include <type_traits>

#include "platform/graphics/geometry.h"
#include "platform/runtime/value.h"

namespace melvo::num {

using Int = std::int64_t;
using Float = float;
using Double = double;
using CGFloat = platform::CGFloat;  // the graphics layer's scalar

// Any integer or floating type (bool excluded) converts to any other.
template <class T>
concept NumberConvertible = std::is_arithmetic_v<T> && !std::same_as<std::remove_cv_t<T>, bool>;

// `value` as T. Integer targets truncate toward zero; NaN becomes 0 and values beyond the
// target's range are clamped to it (never undefined behaviour). Floating targets take the
// nearest representable value (beyond float's range: an infinity of the same sign).
template <NumberConvertible T, NumberConvertible S>
constexpr T convert(S value) noexcept {
  if constexpr (std::is_integral_v<T>) {
    if constexpr (std::is_floating_point_v<S>) {
      if (std::isnan(value)) return 0;
      // Compare in long double so that the limits of 64-bit integers are exact.
      const long double v = value;
      if (v >= static_cast<long double>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
      }
      if (v <= static_cast<long double>(std::numeric_limits<T>::min())) {
        return std::numeric_limits<T>::min();
      }
      return static_cast<T>(value);
    } else if constexpr (std::is_signed_v<S> == std::is_signed_v<T>) {
      if (value > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
      if (value < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
      return static_cast<T>(value);
    } else if constexpr (std::is_signed_v<S>) {  // signed into unsigned
      if (value < 0) return 0;
      if (static_cast<std::make_unsigned_t<S>>(value) > std::numeric_limits<T>::max()) {
        return std::numeric_limits<T>::max();
      }
      return static_cast<T>(value);
    } else {  // unsigned into signed
      if (value > static_cast<std::make_unsigned_t<T>>(std::numeric_limits<T>::max())) {
        return std::numeric_limits<T>::max();
      }
      return static_cast<T>(value);
    }
  } else {
    if constexpr (std::is_floating_point_v<S> && sizeof(S) > sizeof(T)) {
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<T>::max()) {
        return value > 0 ? std::numeric_limits<T>::infinity() : -std::numeric_limits<T>::infinity();
      }
    }
    return static_cast<T>(value);
  }
}

template <NumberConvertible S>
constexpr CGFloat c(S v) noexcept { return convert<CGFloat>(v); }
template <NumberConvertible S>
constexpr Float f(S v) noexcept { return convert<Float>(v); }
template <NumberConvertible S>
constexpr Double d(S v) noexcept { return convert<Double>(v); }
template <NumberConvertible S>
constexpr Int i(S v) noexcept { return convert<Int>(v); }

// Mixed-type arithmetic: both operands become doubles, the operation is done in double
// precision (left op right), and the result is converted to R. add<Int>(7, 2.5) is 9;
// divide<Int>(7, 2) is 3 and divide<Double>(7, 2) is 3.5. Division by zero follows double
// rules (an infinity or NaN) before the conversion.
template <NumberConvertible R, NumberConvertible A, NumberConvertible B>
constexpr R add(A a, B b) noexcept { return convert<R>(d(a) + d(b)); }
template <NumberConvertible R, NumberConvertible A, NumberConvertible B>
constexpr R subtract(A a, B b) noexcept { return convert<R>(d(a) - d(b)); }
template <NumberConvertible R, NumberConvertible A, NumberConvertible B>
constexpr R multiply(A a, B b) noexcept { return convert<R>(d(a) * d(b)); }
template <NumberConvertible R, NumberConvertible A, NumberConvertible B>
constexpr R divide(A a, B b) noexcept { return convert<R>(d(a) / d(b)); }

}  // namespace melvo::num

namespace melvo::Util {

// The first when it is strictly greater, else the second (a tie or a NaN gives the second).
inline float greaterOf(float first, float second) noexcept { return first > second ? first : second; }

inline double degreesToRadians(double degrees) noexcept { return degrees * M_PI / 180.0; }

// A uniformly drawn integer in [from, to), the upper bound excluded; `from` when to <= from.
std::int32_t randFrom(std::int32_t from, std::int32_t to) noexcept;

}  // namespace melvo::Util

namespace melvo::Util_n {

inline double degreesToRadians(double degrees) noexcept { return Util::degreesToRadians(degrees); }

// A uniformly drawn integer in [min, max], both bounds included; `min` when max < min.
std::int64_t randBetween(std::int64_t min, std::int64_t max) noexcept;

// As randBetween(min, max), never giving a number of `excluding` (an array of numbers; other
// elements are ignored). When the exclusions cover the whole range the answer is `min`.
std::int64_t randBetween(std::int64_t min, std::int64_t max, const Value& excluding) noexcept;
std::int64_t randBetween(std::int64_t min, std::int64_t max,
                         const std::vector<std::int64_t>& excluding) noexcept;

}  // namespace melvo::Util_n

namespace melvo::foundation_detail {
// A uniformly drawn number in [0, bound) from the platform's cryptographic generator, without
// modulo bias; 0 when bound is 0.
std::uint64_t uniformBelow(std::uint64_t bound) noexcept;
}  // namespace melvo::foundation_detail
