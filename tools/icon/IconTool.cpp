// crashmime-icontool: turns the text pixel map of an icon into the icon block
// that the build embeds in a module file.
//
//   crashmime-icontool MAP.txt OUT.bin
//
// The map's legend names colours in RGB; each is stored as the nearest entry of
// the system colour map, so the icon follows the colour map if it changes.
#include <GraphicsDefs.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "storage/IconBlock.h"

namespace {

constexpr uint32_t kIconSize = 32;

struct ParseError {
	int line;
	std::string what;
};

uint8_t
NearestColorIndex(int red, int green, int blue)
{
	const color_map* colors = system_colors();
	uint8_t best = 0;
	long bestDistance = -1;
	for (int index = 0; index < 256; ++index) {
		if (index == B_TRANSPARENT_MAGIC_CMAP8)
			continue;
		const rgb_color c = colors->color_list[index];
		const long dr = c.red - red, dg = c.green - green, db = c.blue - blue;
		const long distance = dr * dr + dg * dg + db * db;
		if (bestDistance < 0 || distance < bestDistance) {
			bestDistance = distance;
			best = uint8_t(index);
		}
	}
	return best;
}

std::optional<uint8_t>
ParseLegendColour(std::istringstream& in)
{
	std::string first;
	in >> first;
	if (first == "transparent")
		return uint8_t(B_TRANSPARENT_MAGIC_CMAP8);
	int rgb[3];
	try {
		rgb[0] = std::stoi(first);
	} catch (...) {
		return std::nullopt;
	}
	if (!(in >> rgb[1] >> rgb[2]))
		return std::nullopt;
	for (int v : rgb) {
		if (v < 0 || v > 255)
			return std::nullopt;
	}
	return NearestColorIndex(rgb[0], rgb[1], rgb[2]);
}

std::vector<uint8_t>
ParseMap(std::istream& in)
{
	std::map<char, uint8_t> legend;
	std::vector<uint8_t> pixels;
	bool inPixels = false;
	uint32_t rows = 0;
	std::string line;
	for (int number = 1; std::getline(in, line); ++number) {
		if (!inPixels) {
			if (line.empty() || line[0] == '#')
				continue;
			if (line == "pixels") {
				inPixels = true;
				continue;
			}
			std::istringstream words(line);
			std::string keyword, symbol;
			words >> keyword >> symbol;
			if (keyword != "legend" || symbol.size() != 1)
				throw ParseError{number, "expected 'legend C colour'"};
			const std::optional<uint8_t> index = ParseLegendColour(words);
			if (!index)
				throw ParseError{number, "colour must be 'transparent' or three numbers 0-255"};
			if (!legend.emplace(symbol[0], *index).second)
				throw ParseError{number, "character defined twice"};
			continue;
		}
		if (line.size() != kIconSize)
			throw ParseError{number, "a row must be 32 characters wide"};
		if (++rows > kIconSize)
			throw ParseError{number, "more than 32 rows"};
		for (char symbol : line) {
			const auto found = legend.find(symbol);
			if (found == legend.end())
				throw ParseError{number, std::string("no legend for '") + symbol + "'"};
			pixels.push_back(found->second);
		}
	}
	if (rows != kIconSize)
		throw ParseError{0, "expected 32 rows after 'pixels'"};
	return pixels;
}

}  // namespace

int
main(int argc, char** argv)
{
	if (argc != 3) {
		std::fprintf(stderr, "usage: crashmime-icontool MAP.txt OUT.bin\n");
		return 2;
	}
	std::ifstream in(argv[1]);
	if (!in) {
		std::fprintf(stderr, "crashmime-icontool: cannot read %s\n", argv[1]);
		return 1;
	}
	std::vector<uint8_t> pixels;
	try {
		pixels = ParseMap(in);
	} catch (const ParseError& error) {
		std::fprintf(stderr, "%s:%d: %s\n", argv[1], error.line, error.what.c_str());
		return 1;
	}

	const std::vector<uint8_t> block = kit::EncodeIconBlock({{kIconSize, B_CMAP8, pixels}});
	std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
	if (!out.flush()) {
		std::fprintf(stderr, "crashmime-icontool: cannot write %s\n", argv[2]);
		return 1;
	}
	return 0;
}
