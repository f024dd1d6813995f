// File type information of a node, and its icon. The icon of a module file is
// the 32 x 32 B_CMAP8 image that the build embeds in the file itself.
#ifndef _NODE_INFO_H
#define _NODE_INFO_H

#include <Mime.h>
#include <Node.h>

class BBitmap;

class BNodeInfo {
public:
	BNodeInfo();
	BNodeInfo(BNode* node);
	virtual ~BNodeInfo();

	status_t SetTo(BNode* node);
	status_t InitCheck() const;

	// Copies the node's icon of the given size into `icon`, which must be a
	// B_CMAP8 bitmap of that size. B_ENTRY_NOT_FOUND when the node has no icon,
	// B_BAD_VALUE for a bitmap of another size or colour space.
	status_t GetIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;
	status_t GetTrackerIcon(BBitmap* icon, icon_size which = B_LARGE_ICON) const;

private:
	BNode* m_node;
	status_t m_status;
};

#endif  // _NODE_INFO_H
