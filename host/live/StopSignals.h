// SIGTERM and SIGINT turned into something a live run's wait can see: a flag,
// and a pipe that becomes readable, so that a poll() on the display connection
// and the pipe wakes at once when a signal arrives. SIGUSR1, a screen locker's
// "reset" (sent when its password prompt closes), asks the run to start over
// instead of ending it.
#pragma once

#include <csignal>
#include <functional>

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
	// Whether SIGUSR1 has arrived since the last call; empties the pipe, so
	// that a wait sleeps again (a stop signal stays seen through Requested()).
	bool TakeReset() const;
	// Readable once a signal has arrived; for poll().
	int Fd() const { return m_readFd; }

private:
	int m_readFd = -1;
	int m_writeFd = -1;
	struct sigaction m_previousTerm {};
	struct sigaction m_previousInt {};
	struct sigaction m_previousReset {};
};

// Ends the process as killed by `signal`, after stdio is flushed: its default
// action is restored and it is raised. For a run that a stop signal ended and
// that has cleaned up, so that whoever started it sees the signal, as with
// any program it kills, not an exit status.
[[noreturn]] void DieBySignal(int signal);

// Runs `run` with the stop signals installed and returns its exit code; when a
// stop signal ended it, dies by that signal once `run` has returned (and so
// cleaned up) and the previous handlers are back.
int RunUntilStopped(const std::function<int(const StopSignals&)>& run);

}  // namespace host
