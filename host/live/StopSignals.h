// SIGTERM and SIGINT turned into something a live run's wait can see: a flag,
// and a pipe that becomes readable, so that a poll() on the display connection
// and the pipe wakes at once when a signal arrives.
#pragma once

#include <csignal>

namespace host {

class StopSignals {
public:
	// Installs the handlers (without SA_RESTART, so a blocking wait returns
	// with EINTR); only one StopSignals may exist at a time.
	StopSignals();
	~StopSignals();  // puts the previous handlers back and closes the pipe
	StopSignals(const StopSignals&) = delete;
	StopSignals& operator=(const StopSignals&) = delete;

	// Whether SIGTERM or SIGINT has arrived since construction.
	bool Requested() const;
	// The number of the first signal that arrived, 0 if none.
	int Signal() const;
	// Readable once a signal has arrived; for poll().
	int Fd() const { return m_readFd; }

private:
	int m_readFd = -1;
	int m_writeFd = -1;
	struct sigaction m_previousTerm {};
	struct sigaction m_previousInt {};
};

}  // namespace host
