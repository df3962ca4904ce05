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

enum class RunKind { Read, Write, Find };

// Adds the outcome of every corpus value of `column` to `cell`, and each
// miss with it. `stored`: for a write, what the engine holds by ID. A
// binary float column's values are judged as binary values.
void scoreRun(Cell& cell, const MatrixColumn& column, RunKind kind, const std::vector<CorpusValue>& corpus,
              const ChildResult& child, const AdapterOutput& output,
              const std::map<int, std::optional<std::string>>& stored);
// The same for a column of an exact type, read or written.
void scoreRun(Cell& cell, const std::string& column, bool reading, const std::vector<CorpusValue>& corpus,
              const ChildResult& child, const AdapterOutput& output,
              const std::map<int, std::optional<std::string>>& stored);

// Whether a lookup can find the value at all: NaN equals nothing, itself
// included, so no WHERE finds it.
bool findable(const CorpusValue& value);

}  // namespace conformance
