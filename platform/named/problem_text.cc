/*
 * Keeps one text per thread, so no lock is needed; LastProblem returns a copy.
 */
#include "platform/named/problem_text.h"

namespace orvanta::named {
namespace {

std::string& Text() {
  thread_local std::string text;
  return text;
}

}  // namespace

std::string LastProblem() { return Text(); }

void ReportProblem(const std::string& text) { Text() = text; }

}  // namespace orvanta::named
