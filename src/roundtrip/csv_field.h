#pragma once
// One field of a CSV record (RFC 4180): quoted when it holds a comma, a
// quote or a line break, or starts or ends with a blank that a reader
// would trim; quotes inside doubled.

#include <string>

namespace roundtrip {

std::string csvField(const std::string& text);

}  // namespace roundtrip
