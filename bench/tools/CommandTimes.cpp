// Times whole commands against each other: runs each once to warm the file
// caches, then ROUNDS rounds that each run every command once, in turn, so
// that a disturbance of a few seconds falls on all of them alike. Prints, per
// command, the median and least wall time and the largest peak resident
// memory, as a JSON array in the order given.
//
//   command-times ROUNDS COMMAND ARGS... [--- COMMAND ARGS...]...
//
// The commands' output goes to /dev/null; a command that fails ends the run.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
	double milliseconds = 0;
	long peakKib = 0;
};

// Runs `argv` to its end; false when it cannot be started or does not exit 0.
bool
RunOnce(const std::vector<char*>& argv, Sample& sample)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	const auto start = std::chrono::steady_clock::now();
	pid_t child = 0;
	const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (spawned != 0)
		return false;
	int status = 0;
	rusage usage{};
	if (wait4(child, &status, 0, &usage) != child)
		return false;
	const auto end = std::chrono::steady_clock::now();
	sample.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
	sample.peakKib = usage.ru_maxrss;
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc < 3 || std::atoi(argv[1]) < 1) {
		std::fprintf(stderr, "usage: command-times ROUNDS COMMAND ARGS... [--- COMMAND ARGS...]...\n");
		return 2;
	}
	const int rounds = std::atoi(argv[1]);
	std::vector<std::vector<char*>> commands(1);
	for (int i = 2; i < argc; ++i) {
		if (std::string(argv[i]) == "---") {
			commands.emplace_back();
			continue;
		}
		commands.back().push_back(argv[i]);
	}
	for (auto& command : commands) {
		if (command.empty()) {
			std::fprintf(stderr, "command-times: an empty command\n");
			return 2;
		}
		command.push_back(nullptr);
	}
	std::vector<std::vector<Sample>> samples(commands.size());
	for (int round = -1; round < rounds; ++round) {
		for (size_t c = 0; c < commands.size(); ++c) {
			Sample sample;
			if (!RunOnce(commands[c], sample)) {
				std::fprintf(stderr, "command-times: %s failed\n", commands[c][0]);
				return 1;
			}
			if (round >= 0)  // round -1 warms the caches
				samples[c].push_back(sample);
		}
	}
	std::printf("[");
	for (size_t c = 0; c < commands.size(); ++c) {
		std::vector<double> times;
		long peak = 0;
		for (const Sample& sample : samples[c]) {
			times.push_back(sample.milliseconds);
			peak = std::max(peak, sample.peakKib);
		}
		std::sort(times.begin(), times.end());
		const size_t n = times.size();
		const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
		std::printf("%s{\"median_ms\": %.3f, \"min_ms\": %.3f, \"peak_kib\": %ld}", c == 0 ? "" : ", ",
			median, times.front(), peak);
	}
	std::printf("]\n");
	return 0;
}
