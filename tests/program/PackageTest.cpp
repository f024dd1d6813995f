// The Debian packaging's own files against the tree they describe: the
// copyright file carries the licence and the holders that LICENSE gives.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "TestSupport.h"

namespace {

using testing_support::ReadFile;

// The licence's text from its permission notice on, lines joined by one space.
std::string
Words(const std::string& text)
{
	const size_t start = text.find("Permission is hereby granted");
	if (start == std::string::npos)
		return "";
	std::istringstream in(text.substr(start));
	std::string words;
	for (std::string word; in >> word;) {
		// A paragraph break in a control file's field: " ." alone on a line.
		if (word != ".")
			words += (words.empty() ? "" : " ") + word;
	}
	return words;
}

TEST(PackageTest, CopyrightFileCarriesTheLicenceOfTheTree)
{
	const std::string licence = ReadFile(std::string(CRASHMIME_SOURCE_DIR) + "/LICENSE");
	const std::string copyright = ReadFile(std::string(CRASHMIME_SOURCE_DIR) + "/debian/copyright");
	ASSERT_NE(licence.find("MIT License"), std::string::npos);
	ASSERT_FALSE(Words(licence).empty());
	EXPECT_EQ(Words(copyright), Words(licence));
	// The same years and holders, and the whole tree under that licence.
	std::smatch holders;
	ASSERT_TRUE(std::regex_search(licence, holders, std::regex("\nCopyright \\(c\\) ([^\n]+)\n")));
	EXPECT_NE(
		copyright.find("Files: *\nCopyright: " + holders[1].str() + "\nLicense: Expat\n"), std::string::npos)
		<< copyright;
}

}  // namespace
