#include "live/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host {

namespace {

// Written by the handler, read by the run's thread.
volatile sig_atomic_t g_signal = 0;
std::atomic<int> g_writeFd{-1};

extern "C" void
HandleStopSignal(int signal)
{
	const int savedErrno = errno;
	if (g_signal == 0)
		g_signal = signal;
	const int fd = g_writeFd.load(std::memory_order_relaxed);
	if (fd >= 0) {
		const char byte = 1;
		// A full pipe already wakes the reader; nothing to do about a failed write.
		[[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
	}
	errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals()
{
	int fds[2];
	if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
		throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
	}
	m_readFd = fds[0];
	m_writeFd = fds[1];
	g_signal = 0;
	g_writeFd.store(m_writeFd);

	struct sigaction action {};
	action.sa_handler = HandleStopSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	::sigaction(SIGTERM, &action, &m_previousTerm);
	::sigaction(SIGINT, &action, &m_previousInt);
}

StopSignals::~StopSignals()
{
	::sigaction(SIGTERM, &m_previousTerm, nullptr);
	::sigaction(SIGINT, &m_previousInt, nullptr);
	g_writeFd.store(-1);
	::close(m_readFd);
	::close(m_writeFd);
}

bool
StopSignals::Requested() const
{
	return g_signal != 0;
}

int
StopSignals::Signal() const
{
	return g_signal;
}

}  // namespace host
