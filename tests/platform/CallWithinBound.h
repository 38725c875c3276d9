#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <optional>
#include <unistd.h>

namespace wf {

// Runs `call` on a thread of its own and gives its result, or none when it still waits after a
// generous bound, blocked on opening `fifo`: the FIFO is then opened for writing, so the call
// ends and the test can report it.
template <typename Call>
auto callWithinBound(const std::filesystem::path& fifo, Call call) -> std::optional<decltype(call())>
{
    constexpr auto kBound = std::chrono::seconds(20);
    auto result = std::async(std::launch::async, call);
    if (result.wait_for(kBound) == std::future_status::ready) {
        return result.get();
    }
    // A writer that comes and goes wakes the blocked reader, which then reads an end of file.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
    result.wait();
    return std::nullopt;
}

} // namespace wf
