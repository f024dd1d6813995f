// Register rows are 70 columns wide: names at columns 0, 19, 39 and 55 ("uesp"
// one column early, as the console printed it), values at 4, 24, 43 and 60.
#include "SCOTexts.h"

const char sco_trap_text[] =
	"Unexpected trap in kernel mode:\n"
	"\n"
	"cr0 0x80010013     cr2  0x00000014     cr3 0x00000000  tlb  0x00000000\n"
	"ss  0x00000000    uesp  0x00000000     efl 0x00010246  ipl  0x00000000\n"
	"cs  0x00000158     eip  0xd00a41c7     err 0x00000000  trap 0x0000000E\n"
	"eax 0x00000000     ecx  0xe1a7b200     edx 0x57687920  ebx  0x61726520\n"
	"esp 0x796f7520     ebp  0x72656164     esi 0x696e6720  edi  0x74686973\n"
	"ds  0x3f000000     es   0x00000010     fs  0x00000000  gs   0x00000000\n"
	"\n"
	"PANIC: k_trap - kernel mode trap type 0x0000000E\n"
	"Trying to dump 5023 pages to dumpdev hd (1/41), 63 pages per '.'\n";

const char sco_dots_line[] =
	"..............................................................................."
	"\n";

const char sco_dumped_text[] =
	"5023 pages dumped\n"
	"\n"
	"\n";

const char sco_power_off_text[] =
	"**   Safe to Power Off   **\n"
	"           - or -\n"
	"** Press Any Key to Reboot **\n";
