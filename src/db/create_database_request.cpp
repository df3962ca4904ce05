/*
 * Parses a CREATE DATABASE statement with a small tokenizer. Tokens walks the text once, and its
 * position only moves forward; each reader skips blanks first. parseCreateDatabase asks it for the
 * fixed opening, then loops over optional clauses until only blanks remain. Any mismatch throws
 * DatabaseError with the 1-based position.
 */
#include "db/create_database_request.h"

#include "db/database_error.h"

#include <cctype>
#include <charconv>

namespace db {

namespace {

class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) { }

    bool atEnd()
    {
        skipBlanks();
        return pos_ >= text_.size();
    }

    // The next bare word, upper-cased; empty when a quoted string or the end follows.
    std::string word()
    {
        skipBlanks();
        std::string result;
        // Letters, digits, '_' and '$' make a word. Any other character stops the word without
        // being consumed, so a non-blank character gives an empty result and leaves the caller to
        // report it.
        while (pos_ < text_.size()
               && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_' || text_[pos_] == '$'))
            result += static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
        return result;
    }

    void expectWord(std::string_view expected)
    {
        if (word() != expected)
            fail("expected " + std::string(expected));
    }

    std::string quoted()
    {
        skipBlanks();
        if (pos_ >= text_.size() || text_[pos_] != '\'')
            fail("expected a quoted string");
        std::string result;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            if (text_[pos_] == '\'') {
                // A doubled quote inside the string stands for one quote: 'it''s' reads as it's,
                // and the loop steps past both quotes.
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    result += '\'';
                    ++pos_;
                    continue;
                }
                ++pos_;
                return result;
            }
            result += text_[pos_];
        }
        fail("unterminated quoted string");
    }

    int number()
    {
        skipBlanks();
        // The '=' is optional, so PAGE_SIZE 8192 and PAGE_SIZE = 8192 both give 8192. from_chars
        // fails when there are no digits and when the value is out of range for int.
        if (pos_ < text_.size() && text_[pos_] == '=') {
            ++pos_;
            skipBlanks();
        }
        int value = 0;
        const auto [end, ec] = std::from_chars(text_.data() + pos_, text_.data() + text_.size(), value);
        if (ec != std::errc())
            fail("expected a number");
        pos_ = static_cast<size_t>(end - text_.data());
        return value;
    }

    [[noreturn]] void fail(const std::string& what) const
    {
        throw DatabaseError("Cannot read the create-database request (" + what + " at position "
                            + std::to_string(pos_ + 1) + ")");
    }

private:
    void skipBlanks()
    {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_])))
            ++pos_;
    }
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

CreateDatabaseRequest parseCreateDatabase(std::string_view statement)
{
    Tokens tokens(statement);
    tokens.expectWord("CREATE");
    const std::string what = tokens.word();
    // SCHEMA is read the same as DATABASE.
    if (what != "DATABASE" && what != "SCHEMA")
        tokens.fail("expected DATABASE");
    CreateDatabaseRequest request;
    request.fileName = tokens.quoted();
    // Clauses may come in any order and may repeat; a later one overwrites an earlier one.
    while (!tokens.atEnd()) {
        const std::string keyword = tokens.word();
        if (keyword == "USER") {
            request.user = tokens.quoted();
        } else if (keyword == "PASSWORD") {
            request.password = tokens.quoted();
        } else if (keyword == "PAGE_SIZE") {
            request.pageSize = tokens.number();
        } else if (keyword == "DEFAULT") {
            tokens.expectWord("CHARACTER");
            tokens.expectWord("SET");
            request.defaultCharacterSet = tokens.word();
            if (request.defaultCharacterSet->empty())
                tokens.fail("expected a character set name");
        } else {
            // An empty keyword means a quote or a symbol stood where a word was expected.
            tokens.fail(keyword.empty() ? "unexpected character" : "unexpected " + keyword);
        }
    }
    return request;
}

}  // namespace db
