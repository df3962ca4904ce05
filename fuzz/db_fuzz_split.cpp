// The input is a script typed into an SQL pane. The first byte picks the
// splitting (at a delimiter or at empty lines) and the delimiter; the rest
// is the script. Every statement must be a non-empty, trimmed piece of the
// script, the pieces in script order and apart from each other.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "db/script_splitter.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

const char* const kDelimiters[] = {";", "^", "!!", ";;", "/", "GO", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    const std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto type = pick & 1 ? db::DelimiterType::EmptyLine : db::DelimiterType::Default;
    const std::string_view delimiter = kDelimiters[(pick >> 1) % (sizeof kDelimiters / sizeof *kDelimiters)];

    const auto pieces = db::splitScriptPieces(script, type, delimiter);
    const auto statements = db::splitScript(script, type, delimiter);
    check(pieces.size() == statements.size());
    std::size_t end = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto& piece = pieces[i];
        check(piece.length > 0);
        check(piece.offset >= end && piece.offset <= script.size() && piece.length <= script.size() - piece.offset);
        const std::string_view text = script.substr(piece.offset, piece.length);
        check(text == statements[i]);
        check(!isBlank(text.front()) && !isBlank(text.back()));
        check(db::lineAt(script, piece.offset) >= 1);
        end = piece.offset + piece.length;
    }
    return 0;
}
