/* The floor of an idle saver: a loop that wakes once per tick, as the live
 * run's loop does (the same absolute due times and the same poll() rounded up
 * to whole milliseconds), and does nothing else.
 *
 *   bare-ticks MICROSECONDS */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long
NowMicros(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

int
main(int argc, char** argv)
{
	const long long tick = argc == 2 ? atoll(argv[1]) : 0;
	if (tick <= 0) {
		fprintf(stderr, "usage: bare-ticks MICROSECONDS\n");
		return 2;
	}
	long long due = NowMicros();
	for (;;) {
		const long long now = NowMicros();
		if (now >= due) {
			due += tick;
			continue;
		}
		poll(NULL, 0, (int)((due - now + 999) / 1000));
	}
}
