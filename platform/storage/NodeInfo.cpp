// BNodeInfo: a node's icons, read from the block the build embeds in the file.
#include <Bitmap.h>
#include <NodeInfo.h>

#include <cstring>
#include <vector>

#include "ElfSection.h"
#include "IconBlock.h"

BNodeInfo::BNodeInfo() : m_node(nullptr), m_status(B_NO_INIT) {}

BNodeInfo::BNodeInfo(BNode* node) : m_node(nullptr), m_status(B_NO_INIT)
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t
BNodeInfo::SetTo(BNode* node)
{
	m_node = nullptr;
	if (node == nullptr || node->InitCheck() != B_OK) {
		m_status = B_BAD_VALUE;
		return m_status;
	}
	m_node = node;
	m_status = B_OK;
	return m_status;
}

status_t
BNodeInfo::InitCheck() const
{
	return m_status;
}

status_t
BNodeInfo::GetIcon(BBitmap* icon, icon_size which) const
{
	if (m_status != B_OK)
		return B_NO_INIT;
	if (which != B_MINI_ICON && which != B_LARGE_ICON)
		return B_BAD_VALUE;
	const uint32 size = uint32(which);
	if (icon == nullptr || icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8 ||
		icon->Bounds() != BRect(0, 0, float(size - 1), float(size - 1))) {
		return B_BAD_VALUE;
	}
	// The node may have been closed since SetTo.
	if (m_node->InitCheck() != B_OK)
		return B_NO_INIT;

	std::vector<uint8_t> block;
	if (status_t status = kit::ReadElfSection(m_node->Descriptor(), kit::kIconSectionName, &block);
		status != B_OK) {
		return status == B_BAD_VALUE ? B_ENTRY_NOT_FOUND : status;
	}

	kit::IconImage found;
	// A damaged block holds no icon the kits can show.
	if (kit::FindIcon(block, size, &found) != kit::IconLookup::Found || found.colorSpace != B_CMAP8) {
		return B_ENTRY_NOT_FOUND;
	}

	uint8* bits = static_cast<uint8*>(icon->Bits());
	const int32 stride = icon->BytesPerRow();
	for (uint32 row = 0; row < size; ++row) {
		std::memcpy(bits + size_t(row) * size_t(stride), found.pixels.data() + size_t(row) * size, size);
	}
	return B_OK;
}

// The stand-in has no file type database, so a node's Tracker icon is its own.
status_t
BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const
{
	return GetIcon(icon, which);
}
