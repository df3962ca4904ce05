/*
 * Gives an istream the bytes of a file descriptor: each underflow blocks in poll on that
 * descriptor and on the stop descriptor together, reads up to 65536 bytes, and reports end of
 * input once the stop descriptor is readable.
 */
#include "descriptor_buffer.h"

#include "roundtrip/stop_signals.h"

#include <cerrno>

#include <poll.h>
#include <unistd.h>

namespace report_tool {

DescriptorBuffer::DescriptorBuffer(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) { }

DescriptorBuffer::~DescriptorBuffer()
{
    if (owned_)
        ::close(descriptor_);
}

DescriptorBuffer::int_type DescriptorBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    for (;;) {
        const int stop = roundtrip::StopSignals::stopDescriptor();
        pollfd fds[2] = {{descriptor_, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, stop >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            return traits_type::eof();
        }
        // A stop wins even when data is also waiting, so input ends at once.
        if (stop >= 0 && (fds[1].revents & POLLIN))
            return traits_type::eof();
        const ssize_t got = ::read(descriptor_, buffer_.data(), buffer_.size());
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes is the end of the file; any other read error ends input too.
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }
}

}  // namespace report_tool
