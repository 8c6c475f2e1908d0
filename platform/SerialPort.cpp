#include "platform/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace pelmar41 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string ReasonFor(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
        return "no such port";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EBUSY:
    case EWOULDBLOCK:
        return "in use by another program";
    case ENOTTY:
    case EISDIR:
        return "not a serial port";
    default:
        return std::strerror(error);
    }
}

// The line settings of the interlock: 115200 baud, 8N1, receiver on, and raw bytes (no line
// editing, no echo, no translation of CR or LF, no XON/XOFF characters swallowed). Hardware flow
// control stays as the driver has it.
void ApplyLineSettings(termios& t) {
    const tcflag_t hardwareFlow = t.c_cflag & CRTSCTS;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD | hardwareFlow;
    t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
}

int PollTimeout(Clock::duration left) {
    const auto ms = std::chrono::ceil<milliseconds>(left).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

} // namespace

SerialPort::SerialPort() : m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialPort::~SerialPort() {
    Close();
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

OpenResult SerialPort::Open(const std::string& device) {
    Close();
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {false, error, ReasonFor(error)};
    }
    termios settings{};
    int error = 0;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
    } else if (::tcgetattr(fd, &settings) != 0) {
        error = errno == EINVAL ? ENOTTY : errno;
    }
    if (error != 0) {
        ::close(fd);
        return {false, error, ReasonFor(error)};
    }
    // What arrived before this open (the end of a noisy answer to an earlier try, say) is stale:
    // the next read starts with what the line sends from now on.
    ::tcflush(fd, TCIFLUSH);
    ApplyLineSettings(settings);
    ::tcsetattr(fd, TCSANOW, &settings); // as on the device's own platform, a refusal is ignored
    m_fd = fd;
    return {true, 0, {}};
}

bool SerialPort::Close() {
    if (m_fd < 0) {
        return true;
    }
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 || errno == EINTR;
}

void SerialPort::Interrupt() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeFd, &one, sizeof one);
}

void SerialPort::ClearInterrupt() {
    std::uint64_t value = 0;
    [[maybe_unused]] const auto got = ::read(m_wakeFd, &value, sizeof value);
}

SerialPort::Arrived SerialPort::ReadWhatArrives(std::uint8_t* buf, std::size_t n,
                                                Clock::time_point deadline, std::size_t& count) {
    count = 0;
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, PollTimeout(deadline - Clock::now()));
    if (ready < 0) {
        if (errno == EINTR) {
            return Arrived::Nothing;
        }
        return Arrived::Dead;
    }
    if ((fds[1].revents & POLLIN) != 0) {
        return Arrived::Interrupted;
    }
    // Bytes still readable come first, also on a hang-up.
    if ((fds[0].revents & POLLIN) != 0) {
        const ssize_t got = ::read(m_fd, buf, n);
        if (got > 0) {
            count = static_cast<std::size_t>(got);
            return Arrived::Bytes;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return Arrived::Nothing;
        }
        // End of file or a read error: the line is gone.
        return Arrived::Dead;
    }
    if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return Arrived::Dead;
    }
    return Arrived::Nothing;
}

} // namespace pelmar41
