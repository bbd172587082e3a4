/*
 * Carries a failure from where it happens to its printed line: a code and place are thrown
 * together, whatever exception arrives is sorted back into such a pair, and the pair is formatted
 * as text.
 */
#include "failure/failure.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace kolvard {

void fail(int code, Where where) { throw RunError{code, where}; }

RunError currentFailure() {
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type; with none
    // being handled, this ends in std::terminate.
    throw;
  } catch (const RunError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return {kOutOfMemory, Where::allocate};
  } catch (const std::length_error&) {
    // A string or table asked to grow past what it can hold.
    return {kOutOfMemory, Where::allocate};
  } catch (const std::out_of_range&) {
    return {kRangeCheck, Where::rangeCheck};
  } catch (const std::range_error&) {
    return {kRangeCheck, Where::rangeCheck};
  } catch (const std::overflow_error&) {
    return {kArithmeticOverflow, Where::arithmetic};
  } catch (const std::underflow_error&) {
    return {kArithmeticOverflow, Where::arithmetic};
  } catch (...) {
    return {kUnhandledException, Where::unhandledException};
  }
}

std::string runtimeErrorText(int code, Where where) {
  char buffer[64];
  const auto value = static_cast<std::uint32_t>(where);
  // Code 2 with closeInput (0x0002000A) gives "Runtime error 002 at 0002:000A."; the remainder
  // keeps the code to three digits.
  std::snprintf(buffer, sizeof buffer, "Runtime error %03d at %04X:%04X.", code % 1000,
                static_cast<unsigned>(value >> 16), static_cast<unsigned>(value & 0xFFFFu));
  return buffer;
}

}  // namespace kolvard
