// Every backslash in the picture lines is a single backslash on the screen.
#include "SparcLinuxTexts.h"

const char sparc_oops_text[] =
	"\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
	"Unable to handle kernel paging request at virtual address f0d4a000\n"
	"tsk->mm->context = 00000014\n"
	"tsk->mm->pgd = f26b0000\n"
	"              \\|/ ____ \\|/\n"
	"              \"@'/ ,. \\`@\"\n"
	"              /_| \\__/ |_\\\n"
	"                 \\__U_/\n"
	"gawk(22827): Oops\n"
	"PSR: 044010c1 PC: f001c2cc NPC: f001c2d0 Y: 00000000\n"
	"g0: 00001000 g1: fffffff7 g2: 04401086 g3: 0001eaa0\n"
	"g4: 000207dc g5: f0130400 g6: f1b12000 g7: 00000001\n"
	"o0: f0d4a000 o1: 00000000 o2: 00000000 o3: f1b13e90\n"
	"o4: f1380718 o5: 00000200 sp: f1b13f08 ret_pc: f001c2a0\n"
	"l0: f1b13f70 l1: 00000000 l2: f1c61e00 l3: 00000000\n"
	"l4: 00000001 l5: f0166000 l6: 00000000 l7: f1b12000\n"
	"i0: f0d4a000 i1: 00001000 i2: 00000000 i3: f1dc4000\n"
	"i4: 00000001 i5: 00000000 i6: f1b13fd0 i7: f0047b18\n"
	"Instruction DUMP:\n";
