// crashmime run: a live run on the display. In windows of its own (full screen
// on every display, or --windowed), or inside a window that a screen saver
// daemon made (--window-id, --root with $XSCREENSAVER_WINDOW) or the root window.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/SaverOptions.h"
#include "live/LiveParts.h"
#include "live/SdlWindows.h"
#include "live/StopSignals.h"
#include "live/X11Embed.h"
#include "run/RunSettings.h"

namespace host {

namespace {

const CommandDefinition kRunCommand{"run",
	"Runs the saver on the display, full screen on every display unless told otherwise, until a key, "
	"a mouse button or a mouse movement, or SIGTERM or SIGINT.\n\n"
	"With --root, or when $XSCREENSAVER_WINDOW is set and no window is asked for, it draws into the "
	"screen saver daemon's window ($XSCREENSAVER_WINDOW), or else into the root window, and leaves the "
	"keys and the mouse to the daemon. A --window-id given beside --root wins. SIGTERM and SIGINT end it "
	"by that signal once it has cleaned up; SIGUSR1 (a screen locker's reset) starts the run over.",
	WithSaverOptions(SaverOptionsFor::Running,
		{
			{"windowed", OptionValue::Required, "WxH", "a window of this size instead of full screen"},
			{"window-id", OptionValue::Required, "ID", "draw into this existing window (0x... or decimal)"},
			{"root", OptionValue::None, "", "draw into $XSCREENSAVER_WINDOW, or else the root window"},
			AspectRow(),
			{"render-size", OptionValue::Required, "WxH",
				"draw at this size and show all of it with sharp pixels, scaled by a whole factor: up, or "
				"down "
				"when it is larger than the window"},
		}),
	CrashTypeHelp};

constexpr const char* kDaemonWindowVariable = "XSCREENSAVER_WINDOW";

// Where the run goes: nullopt for windows of our own, else the window to draw in.
std::optional<EmbedRequest>
EmbedTarget(const ParsedOptions& options)
{
	// A daemon's settings tool appends --window-id for its preview pane to a
	// command that holds -root: the named window wins, as in the daemon's own savers.
	const auto windowId = options.Get("window-id");
	const bool root = options.Has("root");
	if (options.Has("windowed") && (windowId || root)) {
		throw UsageError("--windowed opens a window of its own: it does not go with --window-id or --root");
	}
	EmbedRequest request;
	if (windowId) {
		request.window = ParseWindowId(*windowId);
		if (!request.window)
			throw UsageError("--window-id: '" + *windowId + "' is not a window id (0x... or decimal)");
		return request;
	}
	const std::optional<std::string> daemonWindow = DaemonWindow();
	if (!root && (options.Has("windowed") || !daemonWindow))
		return std::nullopt;
	if (daemonWindow) {
		request.window = ParseWindowId(*daemonWindow);
		if (!request.window) {
			throw RuntimeError(std::string("$") + kDaemonWindowVariable + " holds '" + *daemonWindow +
							   "', which is not a window id");
		}
	}
	return request;
}

int
Run(const ParsedOptions& options)
{
	std::optional<Size> renderSize;
	if (const auto size = options.Get("render-size"))
		renderSize = ParseSize(*size, "--render-size");
	std::optional<Size> windowed;
	if (const auto size = options.Get("windowed"))
		windowed = ParseSize(*size, "--windowed");
	const Aspect aspect = AspectOption(options);
	std::optional<EmbedRequest> embed = EmbedTarget(options);

	ModuleOption module(options);
	const std::optional<int32> interval = IntervalOption(options);
	const std::optional<int32> type = TypeOption(options, module);
	const BMessage settings = RunSettingsMessage(type, interval, StoredValues::OnlyOffered);
	const LoadedModule& loaded = module.Get();
	// A stop signal ends the process by that signal once the windows are
	// closed and the daemon's window given back.
	return RunUntilStopped([&](const StopSignals& signals) {
		if (embed) {
			embed->renderSize = renderSize;
			embed->aspect = aspect;
			return LiveParts::RunEmbedded(loaded, settings, *embed, signals);
		}
		SdlRequest request;
		request.windowed = windowed;
		request.renderSize = renderSize;
		request.aspect = aspect;
		return LiveParts::RunInSdlWindows(loaded, settings, request, signals);
	});
}

}  // namespace

std::optional<std::string>
DaemonWindow()
{
	const char* value = std::getenv(kDaemonWindowVariable);
	if (value == nullptr || *value == '\0')
		return std::nullopt;
	return std::string(value);
}

const CommandDefinition&
RunCommandDefinition()
{
	return kRunCommand;
}

int
RunRunCommand(const Args& args)
{
	return RunWithOptions(kRunCommand, args, Run);
}

}  // namespace host
