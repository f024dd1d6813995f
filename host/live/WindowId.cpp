// Window ids from the command line and $XSCREENSAVER_WINDOW: read by the
// program itself, before the live part is loaded.
#include "live/X11Embed.h"

#include <cctype>
#include <cstdlib>

namespace host {

std::optional<uint32_t>
ParseWindowId(const std::string& text)
{
	int base = 10;
	std::string digits = text;
	if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
		base = 16;
		digits = text.substr(2);
	}
	if (digits.empty() || digits.size() > 10)
		return std::nullopt;
	for (const char c : digits) {
		const bool ok =
			base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
		if (!ok)
			return std::nullopt;
	}
	const unsigned long long value = std::strtoull(digits.c_str(), nullptr, base);
	if (value == 0 || value > 0xffffffffULL)
		return std::nullopt;
	return uint32_t(value);
}

}  // namespace host
