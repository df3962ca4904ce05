/*
 * Hands out values one at a time from the command's sources, in their order. An argument is
 * returned as it stands, while standard input and files are read a line at a time through a stream
 * buffer. Each line is checked to be UTF-8 text without control characters and no longer than
 * MaxValueLength. Blank lines are skipped, and a source is closed as soon as its end is reached; a
 * bad line ends the run with a UsageError naming the source and line.
 */
#include "value_reader.h"

#include "command_line.h"
#include "descriptor_buffer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>

namespace report_tool {

namespace {

// Length of the UTF-8 sequence `text` starts with, 0 when it is none.
std::size_t utf8Sequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    unsigned lowest;
    if (lead < 0x80)
        return 1;
    // Leads 0xC0, 0xC1 and those above 0xF4 can only start overlong or out-of-range sequences, so
    // they are rejected.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, lowest = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, lowest = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, lowest = 0x10000;
    else
        return 0;
    if (text.size() < length)
        return 0;
    // The lead keeps 7 - length payload bits: for a 3-byte lead 0xE2, masking with 0x7F >> 3 =
    // 0x0F gives 0x02.
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and UTF-16 surrogates are refused; e.g. E0 80 80
    // decodes to 0, below 0x800.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string hexByte(unsigned char c)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", c);
    return text;
}

}  // namespace

std::optional<std::string> notAValue(std::string_view text)
{
    if (text.size() > MaxValueLength)
        return "is longer than " + std::to_string(MaxValueLength) + " bytes, more than any value";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0)
            return std::string("holds a NUL byte: this is binary data, not text");
        // Tab is the only control character allowed, since the line ending is stripped before the
        // check.
        if ((c < 0x20 && c != '\t') || c == 0x7F)
            return "holds the control character " + hexByte(c) + ": this is binary data, not text";
        const std::size_t length = utf8Sequence(text.substr(i));
        if (length == 0)
            return "holds the byte " + hexByte(c) + ", which is not UTF-8 text";
        i += length;
    }
    return std::nullopt;
}

ValueReader::ValueReader(std::vector<ValueSource> sources, std::istream& standardInput)
    : sources_(std::move(sources)),
      standardInput_(standardInput)
{
}

ValueReader::~ValueReader() = default;

bool ValueReader::openNext()
{
    reading_ = nullptr;
    file_.reset();
    while (sourceIndex_ < sources_.size()) {
        const ValueSource& source = sources_[sourceIndex_];
        if (source.kind == ValueSource::Kind::Argument)
            return true;
        // Line numbers restart for each file or standard input.
        line_ = 0;
        if (source.kind == ValueSource::Kind::StandardInput) {
            name_ = "standard input";
            reading_ = standardInput_.rdbuf();
        } else {
            name_ = source.text;
            const int descriptor = ::open(source.text.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                throw UsageError{"cannot read " + source.text + ": " + std::strerror(errno)};
            // The buffer owns the descriptor and closes it when file_ is reset.
            file_ = std::make_unique<DescriptorBuffer>(descriptor, true);
            reading_ = file_.get();
        }
        return true;
    }
    return false;
}

std::optional<std::string> ValueReader::next()
{
    for (;;) {
        if (!reading_) {
            if (sourceIndex_ >= sources_.size() || !openNext())
                return std::nullopt;
            const ValueSource& source = sources_[sourceIndex_];
            if (source.kind == ValueSource::Kind::Argument) {
                ++sourceIndex_;
                return source.text;  // checked with the command line
            }
        }
        // one line, never more than a value's length (and its CR) held
        text_.clear();
        ++line_;
        std::streambuf::int_type c;
        bool ended = false;
        const auto refuse = [&](const std::string& why) {
            return UsageError{name_ + " line " + std::to_string(line_) + " " + why
                              + "; values are numbers as text, one a line"};
        };
        while ((c = reading_->sbumpc()) != std::streambuf::traits_type::eof()) {
            if (c == '\n')
                break;
            // A NUL is refused at once, before it can be appended.
            if (c == '\0')
                throw refuse(*notAValue(std::string_view("\0", 1)));
            text_ += static_cast<char>(c);
            // Reading stops as soon as the line exceeds what could still be a value, so an endless
            // line does not grow text_.
            if (text_.size() > MaxValueLength + 1)  // room for a CR
                throw refuse(*notAValue(text_));
        }
        if (c == std::streambuf::traits_type::eof()) {
            ended = true;
            // End of input on an empty line means the source is finished, not that it held an
            // empty value.
            if (text_.empty()) {
                reading_ = nullptr;
                file_.reset();
                ++sourceIndex_;
                continue;
            }
        }
        if (!text_.empty() && text_.back() == '\r')
            text_.pop_back();
        if (const auto why = notAValue(text_))
            throw refuse(*why);
        // A last line without a newline is still returned, and the source is closed now so that
        // the next call moves on.
        if (ended) {
            reading_ = nullptr;
            file_.reset();
            ++sourceIndex_;
        }
        // Lines of only spaces and tabs are skipped, and the loop tries the next line.
        if (text_.find_first_not_of(" \t") != std::string::npos)
            return text_;
    }
}

}  // namespace report_tool
