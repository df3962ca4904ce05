#include "db/outside_statements.h"

#include <algorithm>
#include <cctype>

namespace db {

namespace {

constexpr size_t ShownLength = 100;

// The engine's lexer reads these words as the keyword beside them, so the
// rules read them so too: ALTER SCHEMA is ALTER DATABASE.
std::string_view keywordOf(std::string_view word)
{
    if (word == "SCHEMA")
        return "DATABASE";
    if (word == "STARTS")
        return "STARTING";
    return word;
}

// The statement's tokens as the rules read them: a word in capitals (a
// synonym as its keyword), quoted text as ', a quoted name as ", any other
// character as itself. A keyword in quotes is then never a keyword.
std::vector<std::string> tokenTexts(std::string_view statement, const std::vector<ScriptToken>& tokens)
{
    std::vector<std::string> texts;
    texts.reserve(tokens.size());
    for (const ScriptToken& token : tokens) {
        switch (token.kind) {
        case ScriptToken::Kind::Word: {
            std::string word(statement.substr(token.offset, token.length));
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            texts.emplace_back(keywordOf(word));
            break;
        }
        case ScriptToken::Kind::Text: texts.emplace_back("'"); break;
        case ScriptToken::Kind::QuotedName: texts.emplace_back("\""); break;
        case ScriptToken::Kind::Other: texts.emplace_back(statement.substr(token.offset, token.length)); break;
        }
    }
    return texts;
}

class Reader {
public:
    explicit Reader(std::vector<std::string> tokens) : words_(std::move(tokens))
    {
        // the verb, then what it acts on
        if (at(0, {"CREATE", "OR", "ALTER"}))
            object_ = 3;
        else if (!words_.empty())
            object_ = 1;
    }

    const std::string& verb() const { return word(0); }
    bool verbIs(std::initializer_list<const char*> verbs) const
    {
        return object_ > 0 && std::any_of(verbs.begin(), verbs.end(), [&](const char* v) { return verb() == v; });
    }
    bool objectIs(std::initializer_list<const char*> words) const { return at(object_, words); }
    // The words in a row anywhere in the statement.
    bool has(std::initializer_list<const char*> words) const
    {
        for (size_t i = 0; i < words_.size(); ++i)
            if (at(i, words))
                return true;
        return false;
    }

private:
    const std::string& word(size_t i) const
    {
        static const std::string none;
        return i < words_.size() ? words_[i] : none;
    }
    bool at(size_t i, std::initializer_list<const char*> words) const
    {
        for (const char* w : words)
            if (word(i++) != w)
                return false;
        return true;
    }

    std::vector<std::string> words_;
    size_t object_ = 0;
};

std::optional<OutsideReach> reach(std::string statement, std::string reaches)
{
    return OutsideReach{std::move(statement), std::move(reaches), 0};
}

std::optional<OutsideReach> classify(const Reader& r)
{
    if (r.verbIs({"CREATE"}) && r.objectIs({"SHADOW"}))
        return reach("CREATE SHADOW", "makes a shadow file");
    if (r.verbIs({"CREATE", "RECREATE"}) && r.objectIs({"DATABASE"}))
        return reach("CREATE DATABASE", "makes another database");
    if (r.verbIs({"DROP"}) && r.objectIs({"DATABASE"}))
        return reach("DROP DATABASE", "deletes the database's files");
    if (r.verb() == "CONNECT")
        return reach("CONNECT", "attaches another database");
    if (r.verbIs({"ALTER"}) && r.objectIs({"DATABASE"})) {
        if (r.has({"ADD", "DIFFERENCE", "FILE"}))
            return reach("ALTER DATABASE ADD DIFFERENCE FILE", "names a file for the pages a backup changes");
        if (r.has({"ADD"}))
            return reach("ALTER DATABASE ADD FILE", "makes a secondary file of the database");
        if (r.has({"BEGIN", "BACKUP"}))
            return reach("ALTER DATABASE BEGIN BACKUP", "makes the file for the pages a backup changes");
        if (r.has({"END", "BACKUP"}))
            return reach("ALTER DATABASE END BACKUP", "merges and deletes the file of a backup's changes");
        if (r.has({"ENCRYPT"}) || r.has({"DECRYPT"}))
            return reach("ALTER DATABASE ENCRYPT", "loads an encryption plugin that rewrites the database file");
        // its other clauses name no file: a text in it can only be one
        if (r.has({"'"}))
            return reach("ALTER DATABASE", "names a file");
    }
    if (r.verbIs({"CREATE", "RECREATE"}) && (r.objectIs({"TABLE"}) || r.objectIs({"GLOBAL", "TEMPORARY", "TABLE"}))
        && r.has({"EXTERNAL"}))
        return reach("CREATE TABLE ... EXTERNAL FILE", "keeps a table in a file of its own");
    if (r.verbIs({"DECLARE", "ALTER"}) && r.objectIs({"EXTERNAL", "FUNCTION"}))
        return reach(r.verb() + " EXTERNAL FUNCTION", "loads a UDF library");
    if (r.verbIs({"DECLARE"}) && r.objectIs({"FILTER"}))
        return reach("DECLARE FILTER", "loads a blob filter library");
    // users and global mappings live in the engine's security database, shared by every database
    if (r.verbIs({"CREATE", "ALTER", "RECREATE", "DROP"})
        && (r.objectIs({"USER"}) || r.objectIs({"CURRENT", "USER"}) || r.objectIs({"GLOBAL", "MAPPING"})))
        return reach(r.objectIs({"GLOBAL", "MAPPING"}) ? "GLOBAL MAPPING" : "USER",
                     "writes the engine's security database");
    // in any routine, trigger or package body
    if (r.has({"EXTERNAL", "NAME"}) || r.has({"EXTERNAL", "ENGINE"}))
        return reach("EXTERNAL ... ENGINE", "runs a routine of external code");
    // its SQL is only text here; run, it may do any of the above, or reach
    // another database ON EXTERNAL
    if (r.has({"EXECUTE", "STATEMENT"}))
        return reach("EXECUTE STATEMENT", "runs SQL text that cannot be checked before it runs");
    return std::nullopt;
}

}  // namespace

std::optional<OutsideReach> outsideReach(std::string_view statement)
{
    const std::vector<ScriptToken> tokens = scriptTokens(statement);
    auto found = classify(Reader(tokenTexts(statement, tokens)));
    if (found)
        found->offset = tokens.front().offset;
    return found;
}

std::vector<OutsideStatement> outsideStatements(std::string_view script, DelimiterType type)
{
    std::vector<OutsideStatement> found;
    for (const ScriptPiece& piece : splitScriptPieces(script, type)) {
        auto reach = outsideReach(script.substr(piece.offset, piece.length));
        if (!reach)
            continue;
        const size_t start = piece.offset + reach->offset;
        const size_t lineEnd = std::min(script.find('\n', start), piece.offset + piece.length);
        std::string_view text = script.substr(start, lineEnd - start);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
        std::string shown(text);
        // enough to recognise the statement by, cut between UTF-8 characters
        if (shown.size() > ShownLength) {
            size_t cut = ShownLength;
            while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80)
                --cut;
            shown = shown.substr(0, cut) + " ...";
        }
        found.push_back({lineAt(script, start), std::move(shown), std::move(*reach)});
    }
    return found;
}

}  // namespace db
