#pragma once
// What an adapter printed (JSON Lines, drivers/README.md), read back.

#include "conformance/outcome.h"

#include <map>
#include <string>
#include <string_view>

namespace conformance {

struct AdapterOutput {
    std::string layer, version, client;  // from its first line
    std::map<int, Reading> rows;  // by ID; a write's row holds what was bound
    std::string fatalError;  // why it ended early; empty when it did not
};

// Lines that are no JSON object, or miss what they must hold, end the
// reading as a fatal error that quotes them: an adapter that prints
// something else has failed.
AdapterOutput parseAdapterOutput(std::string_view out);

}  // namespace conformance
