#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <set>
#include <sstream>

#include "CommandLine.h"
#include "CrashTypeNames.h"
#include "CrashTypes.h"
#include "SaverOptions.h"
#include "TestSupport.h"

namespace host {
namespace {

TEST(CommandLineValuesTest, SizesWithinLimitsParseAndOthersAreUsageErrors)
{
	struct Case {
		const char* text;
		bool valid;
		Size size;
	} cases[] = {
		{"640x480", true, {640, 480}},
		{"1x1", true, {1, 1}},
		{"16384x16384", true, {16384, 16384}},
		{"3840X2160", true, {3840, 2160}},
		{"0x480", false, {}},
		{"640x0", false, {}},
		{"16385x10", false, {}},
		{"10x99999999999999999999", false, {}},
		{"-5x10", false, {}},
		{"+5x10", false, {}},
		{"640", false, {}},
		{"640x", false, {}},
		{"x480", false, {}},
		{"640x480x2", false, {}},
		{" 640x480", false, {}},
		{"640 x 480", false, {}},
		{"", false, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		if (c.valid) {
			EXPECT_EQ(ParseSize(c.text, "--size"), c.size);
		} else {
			try {
				ParseSize(c.text, "--size");
				ADD_FAILURE() << "accepted";
			} catch (const UsageError& error) {
				const std::string message = error.what();
				EXPECT_NE(message.find("--size"), std::string::npos) << message;
				EXPECT_EQ(message.find('\n'), std::string::npos) << message;
			}
		}
	}
}

TEST(CommandLineValuesTest, Int32TakesTheWholeRangeAndNothingBeyond)
{
	struct Case {
		const char* text;
		bool valid;
		int32 value;
	} cases[] = {
		{"0", true, 0},
		{"-1", true, -1},
		{"+7", true, 7},
		{"2147483647", true, std::numeric_limits<int32>::max()},
		{"-2147483648", true, std::numeric_limits<int32>::min()},
		{"2147483648", false, 0},
		{"-2147483649", false, 0},
		{"", false, 0},
		{"-", false, 0},
		{"+-3", false, 0},
		{"12a", false, 0},
		{"1.5", false, 0},
		{"0x10", false, 0},
		{" 5", false, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.text);
		if (c.valid) {
			EXPECT_EQ(ParseInt32(c.text, "--interval"), c.value);
		} else {
			EXPECT_THROW(ParseInt32(c.text, "--interval"), UsageError);
		}
	}
}

TEST(CommandLineValuesTest, Int64KeepsToItsBounds)
{
	EXPECT_EQ(ParseInt64("4294967295", "--start-time", 0, 4294967295LL), 4294967295LL);
	EXPECT_THROW(ParseInt64("4294967296", "--start-time", 0, 4294967295LL), UsageError);
	EXPECT_THROW(ParseInt64("-1", "--start-time", 0, 10), UsageError);
	EXPECT_THROW(ParseInt64("99999999999999999999", "--frames", 1, 100), UsageError);
}

TEST(CommandLineValuesTest, CrashTypeIsANumberANameOrAMenuLabelInAnyCase)
{
	// The labels as the module's own settings panel shows them.
	const std::vector<std::string> labels = ModuleOption(testing_support::R5ModulePath()).CrashTypeLabels();
	ASSERT_EQ(labels.size(), 10u);
	for (size_t i = 0; i < labels.size(); ++i) {
		EXPECT_EQ(CrashTypeOfLabel(labels[i], labels), int32(i)) << labels[i];
		EXPECT_EQ(CrashTypeOfLabel(Lowered(labels[i]), labels), int32(i)) << labels[i];
	}
	EXPECT_EQ(CrashTypeOfLabel("APPLE MAC OS (\"SAD MAC\")", labels), 6);
	for (const char* bad : {"SCO", "sco unix ", "random(cycle)", ""})
		EXPECT_EQ(CrashTypeOfLabel(bad, labels), std::nullopt) << bad;
	EXPECT_EQ(WholeNumber("-1"), -1);
	EXPECT_EQ(WholeNumber("12"), 12);
	EXPECT_EQ(WholeNumber("2147483647"), std::numeric_limits<int32>::max());
	for (const char* bad : {"Random", "2147483648", "", "9 ", "0x9"})
		EXPECT_EQ(WholeNumber(bad), std::nullopt) << bad;
}

// The command line's names follow the module's table of crash types: one per
// row, in its order.
TEST(CommandLineValuesTest, TheNamesFollowTheModulesCrashTypes)
{
	ASSERT_EQ(std::size(kCrashTypeNames), size_t(kCrashTypeCount));
	const struct {
		int32 type;
		const char* name;
	} expected[] = {
		{kCrashWindows9x, "win9x"},
		{kCrashWindowsNT, "nt"},
		{kCrashSCO, "sco"},
		{kCrashSparcLinux, "sparc"},
		{kCrashAmiga, "amiga"},
		{kCrashAtari, "atari"},
		{kCrashSadMac, "sadmac"},
		{kCrashMacsBug, "macsbug"},
		{kCrashRandom, "random"},
		{kCrashRandomCycle, "cycle"},
	};
	ASSERT_EQ(std::size(expected), size_t(kCrashTypeCount));
	std::set<std::string> words;
	for (const auto& e : expected) {
		SCOPED_TRACE(kCrashTypes[e.type].label);
		EXPECT_STREQ(kCrashTypeNames[e.type].name, e.name);
		EXPECT_EQ(CrashTypeOfName(e.name), e.type);
		EXPECT_TRUE(words.insert(e.name).second);
		if (kCrashTypeNames[e.type].alias != nullptr) {
			EXPECT_EQ(CrashTypeOfName(kCrashTypeNames[e.type].alias), e.type);
			EXPECT_TRUE(words.insert(kCrashTypeNames[e.type].alias).second);
		}
	}
}

TEST(CommandLineValuesTest, TypeOptionTakesWhatThePanelOffersAndSuggestsForTheRest)
{
	const CommandDefinition command{"test", "", WithSaverOptions(SaverOptionsFor::Running)};
	ModuleOption r5(testing_support::R5ModulePath());
	const auto type = [&](const std::string& value) {
		return TypeOption(ParseOptions(command, {"--type", value}), r5);
	};
	const struct {
		const char* given;
		int32 type;
	} taken[] = {
		{"0", 0},
		{"9", 9},
		{"+4", 4},
		{"win9x", 0},
		{"NT", 1},
		{"Sco", 2},
		{"sparc", 3},
		{"AMIGA", 4},
		{"atari", 5},
		{"sadmac", 6},
		{"macsbug", 7},
		{"MacDebugger", 7},
		{"random", 8},
		{"cycle", 9},
		{"SCO UNIX", 2},
		{"random (cycle)", 9},
		{"apple mac os (debugger)", 7},
	};
	for (const auto& t : taken)
		EXPECT_EQ(type(t.given), t.type) << t.given;

	const struct {
		const char* given;
		const char* says;
	} refused[] = {
		{"10", "0 to 9"},
		{"-1", "0 to 9"},
		{"2147483647", "0 to 9"},
		{"2147483648", "give 0 to 9"},
		{"amgia", "did you mean amiga?"},
		{"sadmca", "did you mean sadmac?"},
		{"Windows", "did you mean win9x or nt?"},
		{"mac", "did you mean macsbug or sadmac?"},
		{"random(cycle)", "did you mean cycle?"},
		{"cycel", "did you mean cycle?"},
		{"xyzzy", "give 0 to 9, a name such as sco or cycle, or a label"},
		{"", "give 0 to 9"},
	};
	for (const auto& r : refused) {
		SCOPED_TRACE(r.given);
		try {
			type(r.given);
			ADD_FAILURE() << "accepted";
		} catch (const UsageError& error) {
			const std::string message = error.what();
			EXPECT_EQ(message.rfind("--type: ", 0), 0u) << message;
			EXPECT_NE(message.find(r.says), std::string::npos) << message;
			EXPECT_LE(message.size(), 120u) << message;
		}
	}
	EXPECT_EQ(TypeOption(ParseOptions(command, {}), r5), std::nullopt);
}

TEST(CommandLineValuesTest, IntervalIsWhatTheSliderOffers)
{
	const CommandDefinition command{"test", "", WithSaverOptions(SaverOptionsFor::Running)};
	const auto interval = [&](const std::string& value) {
		return IntervalOption(ParseOptions(command, {"--interval", value}));
	};
	for (int32 seconds = 10; seconds <= 300; seconds += 10)
		EXPECT_EQ(interval(std::to_string(seconds)), seconds);
	for (const char* bad :
		{"0", "9", "-10", "5", "35", "301", "310", "2147483647", "1e2", "1.5", "", "ten"}) {
		SCOPED_TRACE(bad);
		try {
			interval(bad);
			ADD_FAILURE() << "accepted";
		} catch (const UsageError& error) {
			EXPECT_NE(std::string(error.what()).find("10 to 300 seconds, in steps of 10"), std::string::npos)
				<< error.what();
		}
	}
}

TEST(CommandLineValuesTest, OnlyACrashTypeLabelNeedsTheModule)
{
	const CommandDefinition command{"test", "", WithSaverOptions(SaverOptionsFor::Running)};
	const auto type = [&](ModuleOption& module, const std::string& value) {
		return TypeOption(ParseOptions(command, {"--type", value}), module);
	};
	// A module that cannot be loaded: a number or a name is taken without it,
	// and a label is left for the command to report the module when it loads it.
	ModuleOption missing("/nonexistent/module");
	EXPECT_EQ(type(missing, "3"), 3);
	EXPECT_EQ(type(missing, "sco"), 2);
	EXPECT_EQ(type(missing, "SCO UNIX"), std::nullopt);
	EXPECT_THROW(missing.Get(), RuntimeError);

	ModuleOption r5(testing_support::R5ModulePath());
	EXPECT_EQ(type(r5, "SCO UNIX"), 2);
}

const CommandDefinition kTestCommand{"test", "a command for the tests",
	{
		{"size", OptionValue::Required, "WxH", "size"},
		{"window-id", OptionValue::Required, "ID", "window"},
		{"root", OptionValue::None, "", "root window"},
		{"quiet", OptionValue::None, "", "no output"},
		{"start-time", OptionValue::Required, "T", "start"},
	}};

TEST(CommandLineValuesTest, AspectIs4To3UnlessTold)
{
	const CommandDefinition command{"test", "", {AspectRow()}};
	const struct {
		std::vector<std::string> args;
		std::optional<Aspect> aspect;  // nullopt: refused
	} cases[] = {
		{{}, Aspect::FourToThree},
		{{"--aspect", "4:3"}, Aspect::FourToThree},
		{{"--aspect", "fill"}, Aspect::Fill},
		{{"-aspect", "FILL"}, Aspect::Fill},
		{{"--aspect", "16:9"}, std::nullopt},
		{{"--aspect", "4/3"}, std::nullopt},
		{{"--aspect", ""}, std::nullopt},
		{{"--aspect", "fill "}, std::nullopt},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		const ParsedOptions options = ParseOptions(command, c.args);
		if (c.aspect) {
			EXPECT_EQ(AspectOption(options), *c.aspect);
			continue;
		}
		try {
			AspectOption(options);
			ADD_FAILURE() << "accepted";
		} catch (const UsageError& error) {
			const std::string message = error.what();
			EXPECT_NE(message.find("--aspect"), std::string::npos) << message;
			EXPECT_EQ(message.find('\n'), std::string::npos) << message;
		}
	}
}

TEST(CommandLineOptionsTest, AcceptsTheSpellingsEachOptionAllows)
{
	struct Case {
		std::vector<std::string> args;
		const char* name;
		const char* value;
	} cases[] = {
		{{"--size", "10x20"}, "size", "10x20"},
		{{"--size=10x20"}, "size", "10x20"},
		{{"--size="}, "size", ""},
		{{"--window-id", "0x1234"}, "window-id", "0x1234"},
		{{"-window-id", "42"}, "window-id", "42"},
		{{"-window-id=42"}, "window-id", "42"},
		{{"-root"}, "root", ""},
		{{"--quiet"}, "quiet", ""},
		// Every option, with one dash as with two.
		{{"-size", "1x1"}, "size", "1x1"},
		{{"-quiet"}, "quiet", ""},
		{{"-start-time=5"}, "start-time", "5"},
		{{"--size", "1x1", "--size", "2x2"}, "size", "2x2"},
		{{"--size", "--quiet"}, "size", "--quiet"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		const ParsedOptions options = ParseOptions(kTestCommand, c.args);
		ASSERT_TRUE(options.Has(c.name));
		EXPECT_EQ(options.Get(c.name).value_or("<none>"), c.value);
	}
}

TEST(CommandLineOptionsTest, RejectsWhatNoOptionAllows)
{
	const std::vector<std::vector<std::string>> cases = {
		{"--bogus"},
		{"-bogus"},
		{"--size"},
		{"-size"},
		{"--quiet=yes"},
		{"stray"},
		{"-"},
		{"--"},
		{"--SIZE", "1x1"},
	};
	for (const auto& args : cases) {
		SCOPED_TRACE(testing::PrintToString(args));
		try {
			ParseOptions(kTestCommand, args);
			ADD_FAILURE() << "accepted";
		} catch (const UsageError& error) {
			EXPECT_EQ(std::string(error.what()).find('\n'), std::string::npos);
		}
	}
}

TEST(CommandLineOptionsTest, AMistypedOptionGetsTheClosestNames)
{
	const struct {
		std::vector<std::string> args;
		const char* says;
	} cases[] = {
		{{"--sise", "1x1"}, "unknown option '--sise'; did you mean --size?"},
		{{"-sise", "1x1"}, "unknown option '-sise'; did you mean -size?"},
		{{"--SIZE", "1x1"}, "did you mean --size?"},
		{{"--start", "4"}, "did you mean --start-time?"},
		{{"--quite"}, "did you mean --quiet?"},
		{{"--hlep"}, "did you mean --help?"},
		{{"--frobnicate"}, "unknown option '--frobnicate' (see 'crashmime test --help')"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::PrintToString(c.args));
		try {
			ParseOptions(kTestCommand, c.args);
			ADD_FAILURE() << "accepted";
		} catch (const UsageError& error) {
			EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
		}
	}
}

TEST(CommandLineOptionsTest, ClosestFindsSlipsAndBeginningsOnly)
{
	const std::vector<std::string> words{"render", "preview", "config", "run", "help"};
	const struct {
		const char* word;
		std::vector<std::string> closest;
	} cases[] = {
		{"rendr", {"render"}},
		{"RENDER", {"render"}},
		{"previwe", {"preview"}},
		{"conf", {"config"}},
		{"rn", {"run"}},
		{"ren", {"run", "render"}},
		{"xyz", {}},
		{"", {}},
		{"r", {}},
	};
	for (const auto& c : cases)
		EXPECT_EQ(Closest(c.word, words), c.closest) << c.word;
	EXPECT_EQ(DidYouMean({}), "");
	EXPECT_EQ(DidYouMean({"a"}), "did you mean a?");
	EXPECT_EQ(DidYouMean({"a", "b", "c"}), "did you mean a, b or c?");
}

TEST(CommandLineOptionsTest, HelpIsWrappedToEightyColumns)
{
	const CommandDefinition command{"test",
		"A summary long enough to need more than one line of the help, so that it is wrapped at a blank.",
		{{"size", OptionValue::Required, "WxH",
			"a help text that is long enough that it must go on over a second line, and a third one too, "
			"indented under the first"}}};
	const std::string help = HelpText(command);
	std::istringstream lines(help);
	int continued = 0;
	for (std::string line; std::getline(lines, line);) {
		EXPECT_LE(line.size(), kHelpColumns) << line;
		// Under the help column: two blanks, "--size WxH", two blanks.
		if (line.rfind(std::string(14, ' ') + "line, and", 0) == 0)
			++continued;
	}
	EXPECT_EQ(continued, 1) << help;
	EXPECT_NE(help.find("  --size WxH  a help text"), std::string::npos) << help;
	EXPECT_NE(help.find("one dash"), std::string::npos) << help;
	EXPECT_EQ(Wrapped("a b c", 3, 0), "a b\nc\n");
	EXPECT_EQ(Wrapped("a b c", 5, 2), "a b\n  c\n");
	EXPECT_EQ(Wrapped("unbreakable", 4, 0), "unbreakable\n");
}

TEST(CommandLineOptionsTest, HelpStopsParsingAndListsEveryOption)
{
	const ParsedOptions options = ParseOptions(kTestCommand, {"--help", "--bogus"});
	EXPECT_TRUE(options.HelpRequested());
	for (const char* help : {"-h", "-help"})
		EXPECT_TRUE(ParseOptions(kTestCommand, {"--size", "1x1", help}).HelpRequested()) << help;
	const std::string help = HelpText(kTestCommand);
	for (const OptionDefinition& option : kTestCommand.options)
		EXPECT_NE(help.find("--" + option.name), std::string::npos);
}

TEST(CommandLineOptionsTest, GuardMapsErrorsToExitCodes)
{
	testing::internal::CaptureStderr();
	EXPECT_EQ(RunGuarded("test", []() -> int { throw UsageError("bad size"); }), kExitUsageError);
	EXPECT_EQ(RunGuarded("test", []() -> int { throw RuntimeError("no module"); }), kExitRuntimeError);
	EXPECT_EQ(RunGuarded("test", [] { return kExitSuccess; }), kExitSuccess);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "crashmime test: bad size\ncrashmime test: no module\n");
}

}  // namespace
}  // namespace host
