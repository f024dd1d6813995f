// crashmime --version and crashmime version: the version the build was given,
// which the Debian package carries too.
#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

using testing_support::Describe;
using testing_support::ProcessResult;
using testing_support::RunCrashmime;
using testing_support::TempDir;

TEST(VersionTest, BothSpellingsPrintTheProjectVersion)
{
	TempDir home;
	for (const char* word : {"--version", "version"}) {
		SCOPED_TRACE(word);
		const ProcessResult result = RunCrashmime({word}, home);
		EXPECT_EQ(result.exitCode, 0) << Describe(result);
		EXPECT_EQ(result.out, std::string("crashmime ") + CRASHMIME_VERSION + "\n");
		EXPECT_EQ(result.err, "");
	}
}

TEST(VersionTest, TheVersionTakesNoArguments)
{
	TempDir home;
	const ProcessResult result = RunCrashmime({"version", "--type"}, home);
	EXPECT_EQ(result.exitCode, 2) << Describe(result);
	EXPECT_EQ(result.out, "");
	EXPECT_EQ(result.err, "crashmime version: unknown option '--type' (see 'crashmime version --help')\n");
}

}  // namespace
