// The storage kit: files opened, read and written with the kits' status codes,
// and a node's icon read from the block that the build embeds in a module.
#include <Bitmap.h>
#include <File.h>
#include <NodeInfo.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "storage/IconBlock.h"

namespace {

const std::string kModule = std::string(CRASHMIME_MODULE_DIR) + "/Crashmime for BeOS R5";
const std::string kIconMap = std::string(CRASHMIME_SOURCE_DIR) + "/assets/icon/crashmime-icon.txt";

std::vector<char>
ReadAll(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void
WriteAll(const std::string& path, const std::vector<char>& bytes)
{
	std::ofstream(path, std::ios::binary | std::ios::trunc)
		.write(bytes.data(), std::streamsize(bytes.size()));
}

class StorageTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string pattern = ::testing::TempDir() + "crashmime-storage-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		m_dir = pattern;
	}
	void TearDown() override { std::filesystem::remove_all(m_dir); }
	std::string Path(const std::string& name) const { return m_dir + "/" + name; }

	std::string m_dir;
};

TEST_F(StorageTest, OpenFailuresGiveTheKitsStatus)
{
	std::ofstream(Path("plain")) << "text";
	const struct {
		const char* label;
		std::string path;
		status_t status;
	} kCases[] = {
		{"missing file", Path("missing"), B_ENTRY_NOT_FOUND},
		{"through a file", Path("plain/inside"), B_ENTRY_NOT_FOUND},
		{"empty path", "", B_ENTRY_NOT_FOUND},
		{"a folder", m_dir, B_BAD_VALUE},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.label);
		BFile file(c.path.c_str(), B_READ_ONLY);
		EXPECT_EQ(file.InitCheck(), c.status);
		EXPECT_EQ(file.Descriptor(), -1);
		EXPECT_FALSE(file.IsReadable());
		char byte;
		EXPECT_LT(file.Read(&byte, 1), 0);
		off_t size = 0;
		EXPECT_NE(file.GetSize(&size), B_OK);
	}
	BFile none(nullptr, B_READ_ONLY);
	EXPECT_EQ(none.InitCheck(), B_BAD_VALUE);

	if (geteuid() != 0) {
		chmod(Path("plain").c_str(), 0);
		BFile locked(Path("plain").c_str(), B_READ_ONLY);
		EXPECT_EQ(locked.InitCheck(), B_PERMISSION_DENIED);
	}
}

TEST_F(StorageTest, WrittenBytesReadBack)
{
	const std::string path = Path("data");
	{
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_EQ(file.Write("crash screen", 12), 12);
		char byte;
		EXPECT_LT(file.Read(&byte, 1), 0);  // write-only
	}
	BFile file(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 12);
	char buffer[16] = {};
	EXPECT_EQ(file.ReadAt(6, buffer, sizeof buffer), 6);
	EXPECT_STREQ(buffer, "screen");
	std::memset(buffer, 0, sizeof buffer);
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Read(buffer, 5), 5);
	EXPECT_STREQ(buffer, "crash");
	EXPECT_LT(file.Write("x", 1), 0);  // read-only
	EXPECT_LT(file.ReadAt(-1, buffer, 1), 0);
}

TEST_F(StorageTest, OpenModesAreReported)
{
	std::ofstream(Path("modes")) << "x";
	const struct {
		uint32 mode;
		bool readable;
		bool writable;
	} kCases[] = {{B_READ_ONLY, true, false}, {B_WRITE_ONLY, false, true}, {B_READ_WRITE, true, true}};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.mode);
		BFile file(Path("modes").c_str(), c.mode);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_EQ(file.IsReadable(), c.readable);
		EXPECT_EQ(file.IsWritable(), c.writable);
	}
}

int
OpenDescriptors()
{
	return int(std::distance(
		std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST_F(StorageTest, NodesCloseTheirFiles)
{
	std::ofstream(Path("plain")) << "text";
	const int before = OpenDescriptors();
	for (int i = 0; i < 50; ++i) {
		BFile file(Path("plain").c_str(), B_READ_ONLY);
		file.SetTo(Path("plain").c_str(), B_READ_ONLY);  // reopening closes the first
		BNodeInfo info(&file);
		BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
		info.GetIcon(&icon);
	}
	EXPECT_EQ(OpenDescriptors(), before);

	BFile file(Path("plain").c_str(), B_READ_ONLY);
	const int fd = file.Descriptor();
	ASSERT_GE(fd, 0);
	file.Unset();
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
	EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// The icon block as the build's icon tool wrote it from the asset.
std::vector<uint8>
BuiltIcon()
{
	const std::vector<char> block =
		ReadAll(std::string(CRASHMIME_BINARY_DIR) + "/assets/crashmime-icon.kicn");
	kit::IconImage icon;
	const auto bytes = std::span(reinterpret_cast<const uint8_t*>(block.data()), block.size());
	EXPECT_EQ(kit::FindIcon(bytes, 32, &icon), kit::IconLookup::Found);
	return icon.pixels;
}

std::vector<uint8>
Pixels(const BBitmap& bitmap)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	const int32 width = bitmap.Bounds().IntegerWidth() + 1;
	std::vector<uint8> pixels;
	for (int32 y = 0; y <= bitmap.Bounds().IntegerHeight(); ++y) {
		pixels.insert(pixels.end(), bits + y * bitmap.BytesPerRow(), bits + y * bitmap.BytesPerRow() + width);
	}
	return pixels;
}

TEST_F(StorageTest, ModuleIconIsTheBuiltOne)
{
	BFile file(kModule.c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BNodeInfo info(&file);
	ASSERT_EQ(info.InitCheck(), B_OK);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	ASSERT_EQ(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_OK);
	EXPECT_EQ(Pixels(icon), BuiltIcon());

	// The module has no 16 x 16 icon.
	BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
	EXPECT_EQ(info.GetIcon(&mini, B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

// Every pixel of the embedded icon shows, through the system colour map,
// close to the colour the asset's legend asks for.
TEST_F(StorageTest, ModuleIconFollowsItsLegend)
{
	std::ifstream in(kIconMap);
	std::map<char, std::optional<rgb_color>> legend;
	std::string line;
	std::vector<std::string> rows;
	bool inPixels = false;
	while (std::getline(in, line)) {
		if (inPixels) {
			rows.push_back(line);
		} else if (line == "pixels") {
			inPixels = true;
		} else if (line.rfind("legend ", 0) == 0) {
			std::istringstream words(line.substr(7));
			char symbol;
			std::string first;
			words >> symbol >> first;
			if (first == "transparent") {
				legend[symbol] = std::nullopt;
			} else {
				int g = 0, b = 0;
				words >> g >> b;
				legend[symbol] = rgb_color{uint8(std::stoi(first)), uint8(g), uint8(b), 255};
			}
		}
	}
	ASSERT_EQ(rows.size(), 32u);
	const std::vector<uint8> icon = BuiltIcon();
	ASSERT_EQ(icon.size(), 1024u);
	const color_map* colors = system_colors();
	for (int y = 0; y < 32; ++y) {
		for (int x = 0; x < 32; ++x) {
			const std::optional<rgb_color> want = legend.at(rows[y][x]);
			const uint8 index = icon[y * 32 + x];
			if (!want) {
				EXPECT_EQ(index, B_TRANSPARENT_MAGIC_CMAP8) << x << ", " << y;
				continue;
			}
			ASSERT_NE(index, B_TRANSPARENT_MAGIC_CMAP8) << x << ", " << y;
			const rgb_color got = colors->color_list[index];
			EXPECT_LE(std::abs(got.red - want->red), 40) << x << ", " << y;
			EXPECT_LE(std::abs(got.green - want->green), 40) << x << ", " << y;
			EXPECT_LE(std::abs(got.blue - want->blue), 40) << x << ", " << y;
		}
	}
}

TEST_F(StorageTest, IconRequestsAreChecked)
{
	BNodeInfo unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_EQ(unset.GetIcon(&icon), B_NO_INIT);
	EXPECT_EQ(unset.SetTo(nullptr), B_BAD_VALUE);
	BFile closed;
	EXPECT_EQ(unset.SetTo(&closed), B_BAD_VALUE);

	BFile file(kModule.c_str(), B_READ_ONLY);
	BNodeInfo info(&file);
	BBitmap small(BRect(0, 0, 15, 15), B_CMAP8);
	BBitmap rgb(BRect(0, 0, 31, 31), B_RGB32);
	const struct {
		const char* label;
		BBitmap* bitmap;
		icon_size which;
	} kCases[] = {
		{"no bitmap", nullptr, B_LARGE_ICON},
		{"a bitmap of the other size", &small, B_LARGE_ICON},
		{"a bitmap of another colour space", &rgb, B_LARGE_ICON},
		{"an icon size the kits do not have", &icon, icon_size(24)},
	};
	for (const auto& c : kCases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(info.GetIcon(c.bitmap, c.which), B_BAD_VALUE);
	}
}

// Patches a copy of the module's ELF headers.
std::vector<char>
ModuleWith(const std::function<void(std::vector<char>&, Elf64_Ehdr&, std::vector<Elf64_Shdr>&)>& edit)
{
	std::vector<char> file = ReadAll(kModule);
	Elf64_Ehdr header;
	std::memcpy(&header, file.data(), sizeof header);
	std::vector<Elf64_Shdr> sections(header.e_shnum);
	std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
	edit(file, header, sections);
	std::memcpy(file.data(), &header, sizeof header);
	if (header.e_shoff + sections.size() * sizeof(Elf64_Shdr) <= file.size()) {
		std::memcpy(file.data() + header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr));
	}
	return file;
}

Elf64_Shdr&
IconSection(const std::vector<char>& file, const Elf64_Ehdr& header, std::vector<Elf64_Shdr>& sections)
{
	const Elf64_Shdr& names = sections[header.e_shstrndx];
	for (Elf64_Shdr& section : sections) {
		if (std::strcmp(file.data() + names.sh_offset + section.sh_name, ".kit.icons") == 0)
			return section;
	}
	ADD_FAILURE() << "no icon section";
	return sections[0];
}

TEST_F(StorageTest, FilesWithoutAUsableIconHaveNone)
{
	std::ofstream(Path("notes.txt")) << "no icon here\n";
	const std::vector<char> module = ReadAll(kModule);
	WriteAll(Path("truncated"), std::vector<char>(module.begin(), module.begin() + 40));
	WriteAll(Path("sections past the end"),
		ModuleWith([](auto& file, Elf64_Ehdr& header, auto&) { header.e_shoff = file.size() - 10; }));
	WriteAll(Path("bad name table index"),
		ModuleWith([](auto&, Elf64_Ehdr& header, auto&) { header.e_shstrndx = header.e_shnum + 3; }));
	WriteAll(Path("icon past the end"), ModuleWith([](auto& file, Elf64_Ehdr& header, auto& sections) {
		IconSection(file, header, sections).sh_offset = file.size() - 100;
	}));
	WriteAll(Path("huge icon section"), ModuleWith([](auto& file, Elf64_Ehdr& header, auto& sections) {
		IconSection(file, header, sections).sh_size = uint64_t(1) << 40;
	}));

	// Damaged blocks, put into the module's icon section.
	const std::vector<uint8_t> good = kit::EncodeIconBlock({{32, B_CMAP8, std::vector<uint8_t>(1024, 7)}});
	const struct {
		const char* name;
		std::function<void(std::vector<uint8_t>&)> damage;
	} kBlocks[] = {
		{"wrong magic", [](auto& b) { b[0] = 'X'; }},
		{"unknown version", [](auto& b) { b[4] = 9; }},
		{"more records than there are", [](auto& b) { b[8] = 2; }},
		{"length not size squared", [](auto& b) { b[21] = 5; }},
		{"pixels cut short", [](auto& b) { b.resize(b.size() - 1); }},
		{"another colour space", [](auto& b) { b[16] = 8; }},
		{"only a mini icon",
			[](auto& b) {
				b = kit::EncodeIconBlock({{16, B_CMAP8, std::vector<uint8_t>(256, 7)}});
			}},
	};
	std::vector<std::string> files = {"notes.txt", "truncated", "sections past the end",
		"bad name table index", "icon past the end", "huge icon section"};
	files.push_back(std::string(CRASHMIME_BINARY_DIR) + "/lib/libroot.so");
	for (const auto& block : kBlocks) {
		std::vector<uint8_t> bytes = good;
		block.damage(bytes);
		const std::string raw = Path(std::string(block.name) + ".kicn");
		WriteAll(raw, std::vector<char>(bytes.begin(), bytes.end()));
		const testing_support::ProcessResult updated = testing_support::RunProcess(
			{"/usr/bin/objcopy", "--update-section", ".kit.icons=" + raw, kModule, Path(block.name)});
		ASSERT_EQ(updated.exitCode, 0) << updated.err;
		files.push_back(block.name);
	}

	for (const std::string& name : files) {
		SCOPED_TRACE(name);
		const std::string path = name[0] == '/' ? name : Path(name);
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(file.InitCheck(), B_OK);
		BNodeInfo info(&file);
		BBitmap icon(BRect(0, 0, 31, 31), B_CMAP8);
		std::memset(icon.Bits(), 0x5a, icon.BitsLength());
		EXPECT_EQ(info.GetTrackerIcon(&icon, B_LARGE_ICON), B_ENTRY_NOT_FOUND);
		// The bitmap is left as it was.
		EXPECT_EQ(Pixels(icon), std::vector<uint8>(1024, 0x5a));
	}
}

}  // namespace
