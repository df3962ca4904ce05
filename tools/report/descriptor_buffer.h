#pragma once
// Reads a file descriptor for an istream, and stops waiting when a stop
// signal comes: a terminal or a pipe that sends nothing more must not keep
// the program from ending on Ctrl+C.

#include <array>
#include <streambuf>

namespace report_tool {

class DescriptorBuffer : public std::streambuf {
public:
    // Takes the descriptor; `owned` closes it when the buffer goes.
    DescriptorBuffer(int descriptor, bool owned);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override;

private:
    int descriptor_;
    bool owned_;
    std::array<char, 65536> buffer_;
};

}  // namespace report_tool
