#include "live/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host {

namespace {

// Written by the handler, read by the run's thread.
volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_reset = 0;
std::atomic<int> g_writeFd{-1};

void
WakeReader()
{
	const int fd = g_writeFd.load(std::memory_order_relaxed);
	if (fd >= 0) {
		const char byte = 1;
		// A full pipe already wakes the reader; nothing to do about a failed write.
		[[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
	}
}

extern "C" void
HandleStopSignal(int signal)
{
	const int savedErrno = errno;
	if (g_signal == 0)
		g_signal = signal;
	WakeReader();
	errno = savedErrno;
}

extern "C" void
HandleResetSignal(int)
{
	const int savedErrno = errno;
	g_reset = 1;
	WakeReader();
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
	g_reset = 0;
	g_writeFd.store(m_writeFd);

	struct sigaction action {};
	action.sa_handler = HandleStopSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = 0;
	::sigaction(SIGTERM, &action, &m_previousTerm);
	::sigaction(SIGINT, &action, &m_previousInt);
	action.sa_handler = HandleResetSignal;
	::sigaction(SIGUSR1, &action, &m_previousReset);
}

StopSignals::~StopSignals()
{
	::sigaction(SIGTERM, &m_previousTerm, nullptr);
	::sigaction(SIGINT, &m_previousInt, nullptr);
	::sigaction(SIGUSR1, &m_previousReset, nullptr);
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

bool
StopSignals::TakeReset() const
{
	if (g_reset == 0)
		return false;
	g_reset = 0;
	char bytes[64];
	while (::read(m_readFd, bytes, sizeof bytes) > 0) {
	}
	return true;
}

void
DieBySignal(int signal)
{
	std::fflush(nullptr);
	struct sigaction action {};
	action.sa_handler = SIG_DFL;
	sigemptyset(&action.sa_mask);
	::sigaction(signal, &action, nullptr);
	sigset_t only;
	sigemptyset(&only);
	sigaddset(&only, signal);
	::sigprocmask(SIG_UNBLOCK, &only, nullptr);
	::raise(signal);
	// Only a signal whose default is not to end the process gets here.
	::_exit(128 + signal);
}

int
RunUntilStopped(const std::function<int(const StopSignals&)>& run)
{
	int stopSignal = 0;
	int code = 0;
	{
		const StopSignals signals;
		code = run(signals);
		stopSignal = signals.Signal();
	}
	if (stopSignal != 0)
		DieBySignal(stopSignal);
	return code;
}

}  // namespace host
