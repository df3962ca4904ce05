#pragma once
// One adapter run weighed value by value: what the layer handed over (or,
// for a write, what the engine stored of what it bound) against the
// engine's own text of the corpus value.

#include "conformance/adapter_output.h"
#include "conformance/child_process.h"
#include "conformance/corpus_table.h"
#include "conformance/matrix.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace conformance {

// Adds the outcome of every corpus value of `column` to `cell`, and each
// miss with it. `stored`: for a write, what the engine holds by ID.
void scoreRun(Cell& cell, const std::string& column, bool reading, const std::vector<CorpusValue>& corpus,
              const ChildResult& child, const AdapterOutput& output,
              const std::map<int, std::optional<std::string>>& stored);

}  // namespace conformance
