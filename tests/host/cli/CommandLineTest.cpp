#include <gtest/gtest.h>

#include <limits>

#include "CommandLine.h"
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

TEST(CommandLineValuesTest, CrashTypeIsANumberOrAMenuLabel)
{
	// The labels as the module's own settings panel shows them.
	const std::vector<std::string> labels = ModuleOption(testing_support::R5ModulePath()).CrashTypeLabels();
	ASSERT_EQ(labels.size(), 10u);
	for (size_t i = 0; i < labels.size(); ++i)
		EXPECT_EQ(CrashTypeOfLabel(labels[i], "--type", labels), int32(i)) << labels[i];
	EXPECT_EQ(CrashTypeOfLabel("Apple Mac OS (\"Sad Mac\")", "--type", labels), 6);
	EXPECT_EQ(WholeNumber("-1"), -1);
	EXPECT_EQ(WholeNumber("12"), 12);
	EXPECT_EQ(WholeNumber("2147483647"), std::numeric_limits<int32>::max());
	for (const char* bad : {"Random", "SCO", "sco unix", "2147483648", "", "9 "}) {
		EXPECT_EQ(WholeNumber(bad), std::nullopt) << bad;
		EXPECT_THROW(CrashTypeOfLabel(bad, "--type", labels), UsageError) << bad;
	}
}

TEST(CommandLineValuesTest, OnlyACrashTypeLabelNeedsTheModule)
{
	const CommandDefinition command{
		"test", "", WithSaverOptions(SaverOptionsFor::Running, SingleDash::Rejected)};
	const auto type = [&](ModuleOption& module, const std::string& value) {
		return TypeOption(ParseOptions(command, {"--type", value}), module);
	};
	// A module that cannot be loaded: a number is taken without it, and a
	// label is left for the command to report the module when it loads it.
	ModuleOption missing("/nonexistent/module");
	EXPECT_EQ(type(missing, "3"), 3);
	EXPECT_EQ(type(missing, "SCO UNIX"), std::nullopt);
	EXPECT_THROW(missing.Get(), RuntimeError);

	ModuleOption r5(testing_support::R5ModulePath());
	EXPECT_EQ(type(r5, "SCO UNIX"), 2);
	EXPECT_THROW(type(r5, "SCO"), UsageError);
	EXPECT_EQ(TypeOption(ParseOptions(command, {}), r5), std::nullopt);
}

const CommandDefinition kTestCommand{"test", "a command for the tests",
	{
		{"size", OptionValue::Required, "WxH", "size"},
		{"window-id", OptionValue::Required, "ID", "window", SingleDash::Accepted},
		{"root", OptionValue::None, "", "root window", SingleDash::Accepted},
		{"quiet", OptionValue::None, "", "no output"},
	}};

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
		{"-size", "1x1"},
		{"-quiet"},
		{"--size"},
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

TEST(CommandLineOptionsTest, HelpStopsParsingAndListsEveryOption)
{
	const ParsedOptions options = ParseOptions(kTestCommand, {"--help", "--bogus"});
	EXPECT_TRUE(options.HelpRequested());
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
