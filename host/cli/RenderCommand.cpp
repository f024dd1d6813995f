// crashmime render: a headless full run on simulated time, one picture per host
// frame as PNG files and/or one animated GIF.
#include <dirent.h>
#include <fcntl.h>
#include <kit/Clock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SaverOptions.h"
#include "export/FrameChanges.h"
#include "export/ImageWriters.h"
#include "run/RunSettings.h"
#include "run/SaverRun.h"

namespace host {

namespace {

// Far more than any screen needs to finish; keeps a typo from filling a disk.
constexpr int64 kMaxFrames = 1000000;
// Ten hours: under kMaxFrames frames at the fastest screen's 0.05 s a frame.
constexpr int64 kMaxSeconds = 36000;
constexpr Size kDefaultSize{640, 480};

const CommandDefinition kRenderCommand{"render",
	"Runs the saver without a display, on a clock of its own, and writes each frame as a PNG file "
	"and/or all of them as one animated GIF that plays at the screen's own pace.",
	WithSaverOptions(SaverOptionsFor::Running,
		{
			{"size", OptionValue::Required, "WxH", "size of the screen in pixels (default 640x480)"},
			AspectRow(),
			{"frames", OptionValue::Required, "K",
				"how many frames to draw, from 1 (default 1); each screen keeps its own pace, from 0.05 to "
				"0.4 seconds a frame"},
			{"seconds", OptionValue::Required, "S",
				"instead of --frames: draw the frames of S seconds of the screen's time, such as 30 or 2.5"},
			{"out", OptionValue::Required, "DIR",
				"write DIR/frame-0000.png, frame-0001.png, ...; the frames of an earlier render there go "
				"first"},
			{"gif", OptionValue::Required, "FILE", "write one animated GIF"},
			{"loop", OptionValue::Required, "N",
				"how many times the GIF plays: 0 for ever (the default), 1 once, up to 65536"},
			{"start-time", OptionValue::Required, "T",
				"the clock's first reading, in seconds (default 0); it picks the random screens, so the "
				"same T gives the same pictures"},
		}),
	CrashTypeHelp};

struct RenderRequest {
	Size size = kDefaultSize;
	Aspect aspect = Aspect::FourToThree;
	int32 frames = 1;
	// With --seconds: the frames that start within this much screen time, in
	// microseconds, instead of `frames`.
	std::optional<bigtime_t> length;
	std::optional<std::string> outDir;
	std::optional<std::string> gifPath;
	int32 plays = GifWriter::kPlayForever;
	int64 startSeconds = 0;
	std::optional<int32> type;
	std::optional<int32> interval;
};

RenderRequest
ReadRequest(const ParsedOptions& options, ModuleOption& module)
{
	RenderRequest request;
	if (const auto size = options.Get("size"))
		request.size = ParseSize(*size, "--size");
	request.aspect = AspectOption(options);
	if (options.Has("frames") && options.Has("seconds"))
		throw UsageError("--frames and --seconds both say how long: give one");
	if (const auto frames = options.Get("frames"))
		request.frames = int32(ParseInt64(*frames, "--frames", 1, kMaxFrames));
	if (const auto seconds = options.Get("seconds"))
		request.length = ParseSeconds(*seconds, "--seconds", kMaxSeconds);
	if (const auto start = options.Get("start-time")) {
		// The clock reads whole seconds as an unsigned 32-bit number.
		request.startSeconds = ParseInt64(*start, "--start-time", 0, 4294967295LL);
	}
	request.outDir = options.Get("out");
	request.gifPath = options.Get("gif");
	if (request.outDir && request.outDir->empty())
		throw UsageError("--out: empty folder name");
	if (request.gifPath && request.gifPath->empty())
		throw UsageError("--gif: empty file name");
	if (!request.outDir && !request.gifPath)
		throw UsageError("nothing to write: give --out DIR and/or --gif FILE");
	if (const auto loop = options.Get("loop")) {
		request.plays = int32(ParseInt64(*loop, "--loop", 0, GifWriter::kMaxPlays));
		if (!request.gifPath)
			throw UsageError("--loop says how a GIF plays: give --gif FILE too");
	}
	request.type = TypeOption(options, module);
	request.interval = IntervalOption(options);
	return request;
}

// Creates the output folder if it is missing (not its parents) and makes sure
// files can be made in it, before any time is spent on the run.
void
PrepareOutputFolder(const std::string& dir)
{
	if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
		throw RuntimeError("cannot create the folder " + dir + ": " + std::strerror(errno));
	}
	struct stat info {};
	if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		throw RuntimeError(dir + " is not a folder");
	std::string probe = dir + "/.crashmime-XXXXXX";
	const int fd = ::mkstemp(probe.data());
	if (fd < 0)
		throw RuntimeError("cannot write to the folder " + dir + ": " + std::strerror(errno));
	::close(fd);
	::unlink(probe.c_str());
}

// A name that a render gives its frames, "frame-0042.png", or the temporary
// file one is written as before it is renamed into place ("frame-0042.png.x1Y2z3").
bool
IsFrameName(const std::string& name)
{
	const std::string prefix = "frame-";
	const std::string suffix = ".png";
	if (name.compare(0, prefix.size(), prefix) != 0)
		return false;
	size_t at = prefix.size();
	const size_t digits = name.find_first_not_of("0123456789", at);
	if (digits == std::string::npos || digits - at < 4 || name.compare(digits, suffix.size(), suffix) != 0)
		return false;
	at = digits + suffix.size();
	if (at == name.size())
		return true;
	const std::string temporary = name.substr(at);
	return temporary.size() == 7 && temporary[0] == '.' &&
		   std::all_of(
			   temporary.begin() + 1, temporary.end(), [](char c) { return std::isalnum((unsigned char)c); });
}

// Removes the frames an earlier render left in `dir`, so that they are not
// taken for this render's; nothing else in the folder is touched. Returns how
// many there were.
int
RemoveEarlierFrames(const std::string& dir)
{
	DIR* folder = ::opendir(dir.c_str());
	if (folder == nullptr)
		throw RuntimeError("cannot read the folder " + dir + ": " + std::strerror(errno));
	std::vector<std::string> frames;
	while (const dirent* entry = ::readdir(folder)) {
		if (IsFrameName(entry->d_name))
			frames.emplace_back(entry->d_name);
	}
	::closedir(folder);
	int removed = 0;
	for (const std::string& name : frames) {
		const std::string path = dir + "/" + name;
		struct stat info {};
		// Only files: a folder of that name is not a frame.
		if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
			continue;
		if (::unlink(path.c_str()) != 0)
			throw RuntimeError("cannot remove the earlier render's " + path + ": " + std::strerror(errno));
		// Temporary files left by a render that was killed are not counted as frames.
		if (name.compare(name.size() - 4, 4, ".png") == 0)
			++removed;
	}
	return removed;
}

std::string
FramePath(const std::string& dir, int32 frame)
{
	char name[32];
	std::snprintf(name, sizeof name, "/frame-%04d.png", int(frame));
	return dir + name;
}

// Simulated time for the length of the render.
class SimulatedTime {
public:
	explicit SimulatedTime(int64 startSeconds) { kit::UseSimulatedClock(startSeconds * 1000000); }
	~SimulatedTime() { kit::UseRealClock(); }
	SimulatedTime(const SimulatedTime&) = delete;
	SimulatedTime& operator=(const SimulatedTime&) = delete;
};

int
Render(const ParsedOptions& options)
{
	ModuleOption module(options);
	const RenderRequest request = ReadRequest(options, module);
	BMessage settings = RunSettingsMessage(request.type, request.interval);
	const LoadedModule& loaded = module.Get();
	if (request.outDir)
		PrepareOutputFolder(*request.outDir);

	std::string error;
	GifWriter gif;
	if (request.gifPath &&
		!gif.Open(*request.gifPath, request.size.width, request.size.height, error, request.plays)) {
		throw RuntimeError(error);
	}
	if (request.outDir) {
		if (const int removed = RemoveEarlierFrames(*request.outDir)) {
			std::printf("removed %d frame%s of an earlier render from %s\n", removed, removed == 1 ? "" : "s",
				request.outDir->c_str());
		}
	}

	// Destroyed in reverse order: the run (StopSaver), then the saver, then
	// (with `module`) the code they came from.
	const SimulatedTime time(request.startSeconds);
	SaverPtr saver = MakeSaver(loaded, &settings);
	int32 framesDrawn = 0;
	{
		SaverRun run(*saver, request.size, request.aspect);
		if (run.Start(RunMode::Full) != B_OK)
			throw StartError(RunMode::Full, loaded.Path());
		FrameChanges changes(request.size.width, request.size.height);
		std::string previousPng;
		bigtime_t elapsed = 0;
		// Whether frame `frame` is drawn, the frames before it having shown for `shown`.
		const auto more = [&](int32 frame, bigtime_t shown) {
			if (!request.length)
				return frame < request.frames;
			if (shown >= *request.length)
				return false;
			if (frame >= kMaxFrames)
				throw RuntimeError("the screen took more than " + std::to_string(kMaxFrames) + " frames");
			return true;
		};
		for (int32 frame = 0; more(frame, elapsed); ++frame) {
			run.Tick();
			// Nothing presents the damage in a render; drop it so it does not pile up.
			run.Surface().TakeDamage();
			const bigtime_t tick = run.TickSize();
			const kit::IntRect changed = changes.Compare(run.Surface());
			if (request.outDir) {
				const std::string path = FramePath(*request.outDir, frame);
				const bool written = changed.IsEmpty() ? CopyOrLinkFile(previousPng, path, error)
													   : WritePng(path, run.Surface(), error);
				if (!written)
					throw RuntimeError(error);
				previousPng = path;
			}
			if (request.gifPath) {
				if (!gif.AddFrame(PixelRef::Of(run.Surface()), changes.Kept(), changed, tick, error))
					throw RuntimeError(error);
			}
			// The last frame is compared with nothing: it needs no copy.
			if (more(frame + 1, elapsed + tick))
				changes.Keep(run.Surface(), changed);
			kit::AdvanceSimulatedClock(tick);
			elapsed += tick;
			framesDrawn = frame + 1;
		}
		run.Stop();
	}
	saver.reset();
	if (request.gifPath && !gif.Close(error))
		throw RuntimeError(error);

	if (request.outDir) {
		std::printf("wrote %d frame%s to %s\n", int(framesDrawn), framesDrawn == 1 ? "" : "s",
			request.outDir->c_str());
	}
	if (request.gifPath)
		std::printf("wrote %s\n", request.gifPath->c_str());
	return kExitSuccess;
}

}  // namespace

int
RunRenderCommand(const Args& args)
{
	return RunWithOptions(kRenderCommand, args, Render);
}

}  // namespace host
